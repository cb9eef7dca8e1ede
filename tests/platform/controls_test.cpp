/*
 * Builds a window full of controls from a table of rows and checks how they behave towards their
 * parent. User input, or a signal standing in for it, goes into a control, and the messages that
 * come out are read from the list the recording window keeps. Tests that count messages depend on
 * that list being empty first, so they clear it or start from the fresh window each test gets.
 */
#include <gtest/gtest.h>
#include <functional>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/controls.h"
#include "tests/platform/recording_window.h"

namespace kv {
namespace {

// Row order matters for the radio buttons: WS_GROUP opens a group and the buttons after it belong
// to it until the next WS_GROUP. So 130 and 160 form one group, 170 and 180 another. The last four
// numbers are position and size in layout units.
const ControlRow kRows[] = {
    {"Go", 601, "button", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 40, 10},
    {"A", 130, "button", BS_AUTORADIOBUTTON | WS_GROUP, 10, 30, 20, 7},
    {"B", 160, "button", BS_AUTORADIOBUTTON, 40, 30, 20, 7},
    {"C", 170, "button", BS_AUTORADIOBUTTON | WS_GROUP, 70, 30, 20, 7},
    {"D", 180, "button", BS_AUTORADIOBUTTON, 100, 30, 20, 7},
    {"", 702, "edit", ES_LEFT | WS_BORDER, 10, 50, 50, 12},
    {"", 1005, "combobox", CBS_DROPDOWNLIST, 10, 70, 20, 130},
    {"Label", 10001, "static", SS_RIGHT, 10, 90, 25, 7},
};

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 400);
    // The two factors turn layout units into pixels, here two pixels for a unit in both
    // directions.
    CreateControls(&window, kRows, 2, 2);
    window.show();
  }
  kvtest::RecordingWindow window;
};

TEST_F(Controls, AreFoundByIdAndPlacedInLayoutUnits) {
  QWidget* go = FindControl(&window, 601);
  ASSERT_NE(go, nullptr);
  // The row says 10, 10, 40, 10, and each number is doubled.
  EXPECT_EQ(go->geometry(), QRect(20, 20, 80, 20));
  EXPECT_EQ(ControlText(&window, 10001), "Label");
  EXPECT_EQ(FindControl(&window, 9999), nullptr);
  // The row names neither style, so both must have been added when the control was created.
  EXPECT_EQ(ControlStyle(go) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
}

TEST_F(Controls, UnknownClassesAreNotCreated) {
  const ControlRow row{"", 5, "NoSuchClass", 0, 0, 0, 10, 10};
  EXPECT_EQ(CreateControl(&window, row, 2, 2), nullptr);
}

TEST_F(Controls, AButtonClickReachesTheParentAsItsCommand) {
  QTest::mouseClick(FindControl(&window, 601), Qt::LeftButton);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].message, WM_COMMAND);
  EXPECT_EQ(CommandId(window.received[0]), 601);
  EXPECT_EQ(CommandNotification(window.received[0]), BN_CLICKED);
}

TEST_F(Controls, RadioButtonsAreExclusiveWithinTheirGroupOnly) {
  // Checking 160 last must clear 130 and leave 170 alone. Qt by itself makes all radio buttons of
  // one parent exclusive, which would have cleared 170 too.
  SetChecked(&window, 130, true);
  SetChecked(&window, 170, true);
  SetChecked(&window, 160, true);
  EXPECT_FALSE(IsChecked(&window, 130));
  EXPECT_TRUE(IsChecked(&window, 160));
  EXPECT_TRUE(IsChecked(&window, 170));
}

TEST_F(Controls, AnEditReportsLosingTheFocusAndAComboItsSelection) {
  auto* edit = qobject_cast<QLineEdit*>(FindControl(&window, 702));
  // Qt gives keyboard focus only within the active window, and without real focus the edit could
  // not lose it below.
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QTest::keyClicks(edit, "Kick");
  FindControl(&window, 601)->setFocus();
  bool killFocus = false;
  for (const auto& m : window.received)
    if (CommandId(m) == 702 && CommandNotification(m) == EN_KILLFOCUS) killFocus = true;
  EXPECT_TRUE(killFocus);
  // The last argument limits the length: of "Kick" the first two characters come back.
  EXPECT_EQ(ControlText(&window, 702, 2), "Ki");

  auto* combo = qobject_cast<QComboBox*>(FindControl(&window, 1005));
  combo->addItems({"1", "2", "3"});
  window.received.clear();
  // A combo box emits `activated` for a choice by the user and not for one by the program, so it
  // is emitted by hand here.
  emit combo->activated(2);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(CommandId(window.received[0]), 1005);
}

// However a row is chosen, the parent hears of it once, with the row already current.
TEST_F(Controls, AListBoxTellsEveryChoiceOnceWhicheverWayItCame) {
  const ControlRow row{"", 1101, "listbox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 10, 110, 60, 60};
  auto* list = qobject_cast<QListWidget*>(CreateControl(&window, row, 2, 2));
  ASSERT_NE(list, nullptr);
  list->addItems({"Kick", "Snare", "Clap", "Ride"});
  list->show();
  QApplication::setActiveWindow(&window);
  list->setFocus();
  std::vector<int> currentWhenTold;
  // Adds one entry for each selection message, so the length of the result is the number of times
  // the parent was told. The entry is the row current at the time of this call. The received
  // messages are used up by it.
  const auto told = [&] {
    currentWhenTold.clear();
    for (const auto& m : window.received)
      if (CommandId(m) == 1101 && CommandNotification(m) == LBN_SELCHANGE)
        currentWhenTold.push_back(list->currentRow());
    window.received.clear();
    return currentWhenTold;
  };
  // The ways run in this order on one list and build on each other: the mouse goes to row 2, and
  // Down from there reaches row 3. No way chooses the row that is already current, as that would
  // be no change to tell.
  const struct {
    const char* way;
    std::function<void()> choose;
    int row;
  } ways[] = {
      {"mouse",
       [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center()); },
       2},
      {"key", [&] { QTest::keyClick(list, Qt::Key_Down); }, 3},
      {"program", [&] { list->setCurrentRow(0); }, 0},
      {"assistive tool",
       [&] { list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect); }, 1},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    window.received.clear();
    w.choose();
    // Lets a notification that was posted rather than sent at once arrive before it is counted.
    QApplication::processEvents();
    EXPECT_EQ(told(), std::vector<int>{w.row});
  }
}

TEST_F(Controls, RegisteredClassesAreCreatedByTheirFactory) {
  RegisterControlClass("TestClass", [](QWidget* parent, const ControlRow&, QRect) {
    auto* w = new QWidget(parent);
    w->setProperty("kvSizedItself", true);
    w->resize(7, 9);
    return w;
  });
  // The name is written in another case than at registration and must still find the factory. At
  // two pixels a unit the row asks for 100 by 100, but a control with the `kvSizedItself` property
  // keeps its own 7 by 9.
  const ControlRow row{"", 42, "testclass", 0, 1, 1, 50, 50};
  QWidget* w = CreateControl(&window, row, 2, 2);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(7, 9));
  EXPECT_EQ(FindControl(&window, 42), w);
  // The registration does not belong to the window and would otherwise last beyond this test.
  UnregisterControlClass("TestClass");
  EXPECT_FALSE(IsControlClassRegistered("TestClass"));
}

// "&Ticks per Beat:" in a dialog reads "Ticks per Beat:" with its key marked, and the key moves to
// the control that follows the text.
TEST_F(Controls, AnAmpersandInAStaticTextMarksTheKeyOfTheNextControl) {
  const ControlRow rows[] = {
      {"&Name:", -1, "static", SS_LEFT, 10, 110, 30, 8},
      {"", 703, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 45, 110, 40, 12},
  };
  CreateControls(&window, rows, 2, 2);
  QLabel* caption = nullptr;
  // The row's id is -1, so the caption is found by its text instead. QLabel keeps the ampersand in
  // `text()` and only hides it when drawing.
  for (auto* label : window.findChildren<QLabel*>())
    if (label->text() == "&Name:") caption = label;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->buddy(), FindControl(&window, 703));
  // The plain label "Label" has no key to give.
  for (auto* label : window.findChildren<QLabel*>())
    if (label->text() == "Label") {
      EXPECT_EQ(label->buddy(), nullptr);
    }
  QApplication::setActiveWindow(&window);
  // A shortcut is delivered only in the active window, and activation may take a moment to arrive.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  FindControl(&window, 601)->setFocus();
  QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(&window, 703));
}

}  // namespace
}  // namespace kv
