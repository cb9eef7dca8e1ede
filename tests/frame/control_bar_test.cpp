/*
 * Drives the control bar of a started program through its own widgets and checks that the document
 * and the bar agree afterwards. Input arrives as mouse clicks, key presses or an emitted combo box
 * signal. Where a choice must last, the test forces a repaint before it looks at the control
 * again.
 */
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

using kvtest::FrameFixture;

TEST_F(FrameFixture, TheBarStartsWithItsFieldsAndPictureButtons) {
  ControlBar* bar = frame().controlBar();
  EXPECT_EQ(ControlText(bar, kPatternField), "1");  // written when pattern 1 became active
  EXPECT_EQ(ControlText(bar, kBeatField), "1");
  EXPECT_EQ(ControlText(bar, kTempoField), "100");
  EXPECT_TRUE(IsChecked(bar, 127));
  EXPECT_EQ(FindControl(bar, kPlayIndicator)->property("kvIcon").toString(), "AA_1");
  auto* channels = qobject_cast<QComboBox*>(FindControl(bar, kChannelList));
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->count(), 16);
  EXPECT_EQ(channels->currentText(), "10");
  for (int id : {30, 31, 32, 33, 34}) {
    QWidget* button = FindControl(bar, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->size(), QSize(34, 34)) << id;  // a 32 x 32 picture and its frame
  }
}

TEST_F(FrameFixture, ChoosingAChannelSetsItAtOnceAndTheListKeepsShowingIt) {
  ControlBar* bar = frame().controlBar();
  auto* channels = qobject_cast<QComboBox*>(FindControl(bar, kChannelList));
  channels->setCurrentIndex(2);
  // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would not
  // raise it. Index 2 is channel 3, as the list starts at 1.
  emit channels->activated(2);
  QTest::qWait(5);
  EXPECT_EQ(doc().midiChannel, 3);
  bar->repaint();
  EXPECT_EQ(channels->currentText(), "3");
}

struct LoudnessChoice {
  int button;
  int loudness;
};
// The first three ids are the loudness plus 100, but 127 stands for itself, so the value cannot be
// worked out from the id by one rule.
constexpr LoudnessChoice kLoudnessChoices[] = {{130, 30}, {160, 60}, {190, 90}, {127, 127}};

// The bar repaints after every click (a radio button's own repaint reaches it too): a paint must
// show the choice, not put the document's old loudness back.
TEST_F(FrameFixture, AClickedLoudnessSticksThroughRepaintsAndTheNextHitHasIt) {
  ControlBar* bar = frame().controlBar();
  PatternWindow* w = patternWindow(0);
  // Each choice gets a line of its own, so a hit is not placed on a cell that an earlier round has
  // filled.
  int line = 0;
  for (const auto& c : kLoudnessChoices) {
    QWidget* button = FindControl(bar, c.button);
    ASSERT_NE(button, nullptr) << c.button;
    // Clicks near the left edge, where a radio button has its mark: the middle of a wide button
    // can lie beyond the part that takes clicks.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
    EXPECT_EQ(doc().loudness, c.loudness) << c.button;
    bar->repaint();
    EXPECT_TRUE(IsChecked(bar, c.button)) << c.button;
    ClickCell(w, line, 0);
    EXPECT_EQ(doc().store.Get(0, line, 0), c.loudness) << c.button;
    ++line;
  }
}

// The arrow keys walk the group as the buttons stand: 30 and 90 on top, 60 and 127 below.
TEST_F(FrameFixture, ArrowKeysChooseTheLoudnessAndItSticks) {
  ControlBar* bar = frame().controlBar();
  struct Step {
    Qt::Key key;
    int button;
    int loudness;
  };
  const Step steps[] = {
      {Qt::Key_Left, 160, 60}, {Qt::Key_Up, 130, 30}, {Qt::Key_Right, 190, 90}, {Qt::Key_Down, 127, 127}};
  // Each key goes to the button the previous one reached. Starting at 127, the four keys make a
  // full round: 60, 30, 90 and back to 127.
  FindControl(bar, 127)->setFocus();
  for (const auto& s : steps) {
    QTest::keyClick(QApplication::focusWidget(), s.key);
    EXPECT_EQ(QApplication::focusWidget(), FindControl(bar, s.button)) << s.button;
    EXPECT_EQ(doc().loudness, s.loudness) << s.button;
    bar->repaint();
    EXPECT_TRUE(IsChecked(bar, s.button)) << s.button;
  }
}

TEST_F(FrameFixture, TheNewPatternButtonOpensTheNextPattern) {
  QTest::mouseClick(FindControl(frame().controlBar(), 30), Qt::LeftButton);
  QTest::qWait(5);
  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "2");
  // The field counts patterns from 1 and currentPattern from 0, so the second pattern shows as "2"
  // here and is stored as 1.
  EXPECT_EQ(doc().currentPattern.load(), 1);
}

}  // namespace
}  // namespace kv
