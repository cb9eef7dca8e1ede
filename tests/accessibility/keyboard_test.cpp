// The keyboard reaches and presses every control: Tab order, Enter and Space on buttons, and the
// keys that switch the MDI windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/platform/recording_window.h"

namespace kv {
namespace {

using Keyboard = kvtest::FrameFixture;

// A fresh parent is made for each case, so its count of received messages starts at zero and a
// press from an earlier case can't leak into a later one.
TEST_F(Keyboard, EnterAndSpacePressTheFocusedButtonButNotWithControl) {
  struct Case {
    const char* className;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool presses;
  };
  // Return and the keypad's Enter are separate keys in Qt, and the keypad one carries its own
  // modifier, so both are tried for each class.
  const Case cases[] = {
      {"ZkCtrl", Qt::Key_Return, Qt::NoModifier, true}, {"ZkCtrl", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"ZkCtrl", Qt::Key_Space, Qt::NoModifier, true},  {"ZkCtrl", Qt::Key_Return, Qt::ControlModifier, false},
      {"button", Qt::Key_Return, Qt::NoModifier, true}, {"button", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"button", Qt::Key_Space, Qt::NoModifier, true},  {"button", Qt::Key_Return, Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + QKeySequence(c.key | c.modifiers).toString().toStdString());
    kvtest::RecordingWindow parent;
    const ControlRow row{"Go", 40, c.className, WS_TABSTOP, 0, 0, 30, 12};
    QWidget* button = CreateControl(&parent, row, 1, 1);
    ASSERT_NE(button, nullptr);
    parent.show();
    button->setFocus();
    QTest::keyClick(button, c.key, c.modifiers);
    // The count is compared exactly, so a key that sends its message twice fails as well as one
    // that sends none.
    EXPECT_EQ(parent.received.size(), c.presses ? 1u : 0u);
  }
}

// The widget that has the focus after each Tab, starting from `start`.
std::vector<QWidget*> TabChain(QWidget* start, int steps) {
  // The list holds one entry for each Tab and leaves out `start` itself. Every click goes to
  // whichever widget has the focus by then, so the chain follows the real focus moves.
  std::vector<QWidget*> reached;
  start->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < steps; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget());
  }
  return reached;
}

TEST_F(Keyboard, TabGoesThroughTheControlBarFromLeftToRightAndArrowsThroughTheLoudness) {
  ControlBar* bar = frame().controlBar();
  bar->show();
  // The loudness group is one stop, entered at its first button.
  const int order[] = {32, 33, 34, 31, kChannelList, 130};
  // Six steps from control 30, one for each entry of `order`, so `reached[i]` and `order[i]` line
  // up.
  const auto reached = TabChain(FindControl(bar, 30), static_cast<int>(std::size(order)));
  for (std::size_t i = 0; i < std::size(order); ++i)
    EXPECT_EQ(reached[i], FindControl(bar, order[i]))
        << "Tab " << i + 1 << " reached " << reached[i]->metaObject()->className() << " " << ControlId(reached[i]);
  // From the checked choice an arrow key checks the next one.
  ASSERT_EQ(bar->CheckedLoudness(0), 127);
  // Up from control 127 has to move the focus and the check together. The new focus is control 190
  // while the loudness it checks is 90, so a control's number is not always its loudness.
  FindControl(bar, 127)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(FindControl(bar, 127), Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(bar, 190));
  EXPECT_EQ(bar->CheckedLoudness(0), 90);
}

TEST_F(Keyboard, TabGoesFromThePatternWindowThroughItsButtons) {
  PatternWindow* window = patternWindow(0);
  ASSERT_NE(window, nullptr);
  const int order[] = {cmd::Title, cmd::Play, cmd::Record, cmd::Stop};
  // The window itself is the start, so the first Tab must land on Title. The step count has to
  // match the length of `order`, or the loop below reads past the end.
  const auto reached = TabChain(window, 4);
  for (std::size_t i = 0; i < std::size(order); ++i)
    EXPECT_EQ(reached[i], FindControl(window, order[i])) << "Tab " << i + 1;
}

TEST_F(Keyboard, ControlF6AndControlTabSwitchTheMdiWindows) {
  QMdiArea* area = frame().mdiClient();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int direction;
  };
  // Qt reports Shift+Tab as Backtab, so the backward case uses that key. Direction 1 is the next
  // window in the area's activation order and -1 the one before.
  const Case cases[] = {
      {Qt::Key_F6, Qt::ControlModifier, 1},
      {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    // Read again for each case, because the case before has changed the active window.
    const auto windows = area->subWindowList(area->activationOrder());
    // With only two windows, next and previous would be the same one and a wrong direction would
    // pass.
    ASSERT_GE(windows.size(), 3);
    QMdiSubWindow* before = area->activeSubWindow();
    ASSERT_NE(before, nullptr);
    const auto n = windows.size();
    // Adding `n` keeps the index from going negative: with three windows, going back from index 0
    // gives (0 - 1 + 3) % 3 = 2, and going on from index 2 gives 6 % 3 = 0.
    QMdiSubWindow* expected = windows[(windows.indexOf(before) + c.direction + n) % n];
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : before->widget();
    QTest::keyClick(focus, c.key, c.modifiers);
    // Lets the event loop run, so a switch that is queued by the key press is seen too.
    QTest::qWait(5);
    EXPECT_EQ(area->activeSubWindow(), expected);
  }
}

}  // namespace
}  // namespace kv
