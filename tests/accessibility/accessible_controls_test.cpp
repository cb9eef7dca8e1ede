// What assistive tools are given by the controls themselves, read through Qt's interfaces: the
// picture button, captions as names, read-outs, the loudness group and the MDI windows. The same
// through the real bus is editor_on_bus.py.
#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/control_bar.h"
#include "buttons/zk_button.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/mdi_accessible.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/platform/recording_window.h"

namespace kv {
namespace {

using Accessible = kvtest::FrameFixture;

// Qt keeps ownership of the interface it returns, so the tests never delete it. It can be null,
// hence the assertions before use.
QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Layout units of 1 by 1 make the 16 by 16 size plain pixels. The button belongs to `parent`.
QWidget* MakeButton(QWidget* parent, const char* text, int id, std::uint32_t style) {
  const ControlRow row{text, id, "ZkCtrl", style, 0, 0, 16, 16};
  return CreateControl(parent, row, 1, 1);
}

// A button's own text is its name unless it is empty or just "Button". Then the standard ids 1, 2,
// 6 and 7 supply OK, Cancel, Yes and No, while 4000 has no standard meaning and leaves the name
// empty. The tooltip has to match the name in each case.
TEST_F(Accessible, APictureButtonIsAPushButtonNamedByItsCommandOrItsStandardId) {
  struct Case {
    const char* text;
    int id;
    const char* name;
  };
  const Case cases[] = {
      {"Play", 5, "Play"},  {"", 1, "OK"}, {"Button", 2, "Cancel"},
      {"Button", 6, "Yes"}, {"", 7, "No"}, {"Button", 4000, ""},
  };
  QWidget parent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* button = MakeButton(&parent, c.text, c.id, WS_TABSTOP);
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* iface = Of(button);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
    EXPECT_EQ(button->toolTip(), c.name);
  }
}

// One interface is kept through the whole test and asked again after each change of the button, so
// a state remembered from an earlier query would fail. The recording parent collects the commands
// that the button sends.
TEST_F(Accessible, APictureButtonReportsPushedGreyedAndDefaultAndPressesThroughItsAction) {
  kvtest::RecordingWindow parent;
  auto* button = qobject_cast<ZkButton*>(MakeButton(&parent, "Play", 5, WS_TABSTOP));
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* iface = Of(button);
  QAccessibleActionInterface* actions = iface->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_FALSE(iface->state().pressed);
  EXPECT_FALSE(iface->state().defaultButton);

  // The press returns before the click: a click that opens a dialog must not hold the caller.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(parent.received.empty());
  // Runs the event loop once so that the postponed click takes place and its command reaches the
  // parent.
  QCoreApplication::processEvents();
  ASSERT_EQ(parent.received.size(), 1u);
  EXPECT_EQ(CommandId(parent.received[0]), 5);

  button->SetPushed(true);
  EXPECT_TRUE(iface->state().pressed);
  button->SetPushed(false);
  button->SetDefault(true);
  EXPECT_TRUE(iface->state().defaultButton);

  // Greyed, it offers no press, and a press asked for all the same does nothing.
  button->setEnabled(false);
  EXPECT_TRUE(iface->state().disabled);
  EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::processEvents();
  // Still the single command of the first press. The events are processed before counting, so a
  // click that was merely delayed would show up here.
  EXPECT_EQ(parent.received.size(), 1u);
}

// A name drops the closing colon and the mnemonic ampersand, turns a doubled ampersand into one,
// and folds two blanks into one, as in "Free  Measures:". The last pair shows that a plain caption
// passes through unchanged.
TEST_F(Accessible, ACaptionBecomesAName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Song Vector:", "Song Vector"},      {"&Retrieve Pattern", "Retrieve Pattern"},
      {"Free  Measures:", "Free Measures"}, {"Rock && Roll:", "Rock & Roll"},
      {"Instruments", "Instruments"},
  };
  for (const auto& [caption, name] : cases) EXPECT_EQ(CaptionAsName(caption), name) << caption;
}

// The pattern and tempo are set to known numbers first; the beat and the play indicator are
// checked at the values that a fresh frame shows.
TEST_F(Accessible, TheControlBarsReadOutsAreNamedByTheirCaptionsAndTellTheirValues) {
  ControlBar* bar = frame().controlBar();
  bar->SetPatternField(7);
  bar->SetTempoField(121);
  struct Case {
    int id;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {kPatternField, "Pattern", "7"},
      {kBeatField, "Beat", "1"},
      {kTempoField, "Tempo", "121"},
      {kPlayIndicator, "Play Indicator", "stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* field = Of(FindControl(bar, c.id));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), c.name);
    ASSERT_NE(field->textInterface(), nullptr);
    // The range from 0 to -1 asks for the whole text.
    EXPECT_EQ(field->textInterface()->text(0, -1), c.value);
  }
  QAccessibleInterface* tempo = Of(FindControl(bar, kTempoField));
  ASSERT_NE(tempo->valueInterface(), nullptr);
  // The tempo is offered as a number too, not only as the text "121" checked above.
  EXPECT_EQ(tempo->valueInterface()->currentValue().toInt(), 121);
  // The caption is the relation's other end.
  const auto labels = tempo->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  // The caption keeps its colon as a label; only the name taken from it, "Tempo", goes without.
  EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Tempo:");
}

// The spoken state comes from the icon and the document's recording flag together. Either play
// picture says "playing" or "recording" by the flag, but "AA_1" says "stopped" even with the flag
// set, so the icon decides first.
TEST_F(Accessible, ThePlayIndicatorSaysWhatGoesOn) {
  ControlBar* bar = frame().controlBar();
  QAccessibleInterface* indicator = Of(FindControl(bar, kPlayIndicator));
  ASSERT_NE(indicator, nullptr);
  struct Case {
    const char* icon;
    bool recording;
    const char* said;
  };
  const Case cases[] = {
      {"PLAY1", false, "playing"},  {"PLAY2", false, "playing"}, {"PLAY1", true, "recording"},
      {"PLAY2", true, "recording"}, {"AA_1", true, "stopped"},
  };
  for (const Case& c : cases) {
    // Set before the icon changes, so both parts of the state are in place when the text is read.
    doc().recording = c.recording;
    bar->ShowPlayIcon(c.icon);
    EXPECT_EQ(indicator->textInterface()->text(0, -1), c.said) << c.icon;
    // A picture, not a number: nothing to step.
    EXPECT_EQ(indicator->valueInterface(), nullptr);
  }
}

TEST_F(Accessible, TheLoudnessChoicesAreRadioButtonsOfOneGroupThatStillReportToTheBar) {
  ControlBar* bar = frame().controlBar();
  bar->show();
  const std::pair<int, const char*> buttons[] = {
      {130, "Loudness 30"}, {160, "Loudness 60"}, {190, "Loudness 90"}, {127, "Loudness 127"}};
  QAccessibleInterface* group = nullptr;
  for (const auto& [id, name] : buttons) {
    QWidget* radio = FindControl(bar, id);
    ASSERT_NE(radio, nullptr) << name;
    QAccessibleInterface* iface = Of(radio);
    EXPECT_EQ(iface->role(), QAccessible::RadioButton) << name;
    EXPECT_EQ(iface->text(QAccessible::Name), name);
    // The first button's parent becomes the reference for the other three. If it were null, the
    // assertion after the loop would catch it.
    if (!group) group = iface->parent();
    EXPECT_EQ(iface->parent(), group) << name;
  }
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), "Loudness");
  EXPECT_EQ(group->childCount(), 4);

  // Inside the group the buttons are still the bar's: one checked at a time, and asked by the
  // pattern window through the bar.
  qobject_cast<QAbstractButton*>(FindControl(bar, 160))->click();
  EXPECT_TRUE(IsChecked(bar, 160));
  EXPECT_FALSE(IsChecked(bar, 127));
  // The checked button's id 160 is reported as loudness 60, in line with its name.
  EXPECT_EQ(bar->CheckedLoudness(0), 60);
}

// The group sits between the control and the window. Looking up the id from the outer window must
// still find the control inside it, and the command of a click must arrive at that window.
TEST_F(Accessible, AControlInAGroupReportsToTheGroupsParent) {
  kvtest::RecordingWindow parent;
  QWidget* group = CreateControlGroup(&parent, "Choices", QRect(0, 0, 100, 40));
  const ControlRow row{"One", 77, "button", BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 40, 10};
  auto* radio = qobject_cast<QAbstractButton*>(CreateControl(group, row, 1, 1));
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(FindControl(&parent, 77), radio);
  radio->click();
  // A direct click() reports at once, so no events need processing here, unlike a press made
  // through the accessible action.
  ASSERT_EQ(parent.received.size(), 1u);
  EXPECT_EQ(CommandId(parent.received[0]), 77);
}

TEST_F(Accessible, MdiWindowsReportActiveAndMinimizedAndRestoreThroughTheirAction) {
  QMdiArea* area = frame().mdiClient();
  auto* kit = qobject_cast<QMdiSubWindow*>(frame().kitWindow->parentWidget());
  ASSERT_NE(kit, nullptr);
  QAccessibleInterface* iface = Of(kit);
  ASSERT_NE(iface, nullptr);
  // Starting from an icon is a precondition: with a window already open, the restore below would
  // prove nothing.
  ASSERT_TRUE(kit->isMinimized());
  EXPECT_TRUE(iface->state().collapsed);
  EXPECT_FALSE(iface->state().active);
  EXPECT_EQ(iface->text(QAccessible::Description), "minimized");
  QAccessibleActionInterface* actions = iface->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(kRestoreAction));

  actions->doAction(kRestoreAction);
  EXPECT_FALSE(kit->isMinimized());
  EXPECT_EQ(area->activeSubWindow(), kit);
  EXPECT_TRUE(iface->state().active);
  EXPECT_FALSE(iface->state().collapsed);
  // Restore is offered only while the window is minimized, so the list of actions is asked for
  // again after the change.
  EXPECT_FALSE(actions->actionNames().contains(kRestoreAction));

  // Activate leaves an icon an icon.
  auto* song = qobject_cast<QMdiSubWindow*>(frame().songWindow->parentWidget());
  QAccessibleInterface* songIface = Of(song);
  songIface->actionInterface()->doAction(kActivateAction);
  EXPECT_EQ(area->activeSubWindow(), song);
  EXPECT_TRUE(song->isMinimized());
  EXPECT_TRUE(songIface->state().active);
  // The kit window's interface is asked once more: activating the song window must have taken the
  // active state away from it.
  EXPECT_FALSE(iface->state().active);
}

}  // namespace
}  // namespace kv
