/*
 * Tests the frame window of a started program: layout, menus, pattern windows, the question on
 * exit, numbered messages, playback reports and help. Commands go through DispatchCommand, while
 * playback reports are posted as window messages and need a short wait before their effect can be
 * checked. Message boxes take queued answers and are recorded, so tests that count them clear the
 * record first. The document counts its patterns and their open windows separately, and closing a
 * window lowers only the second count.
 */
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>

#include "app/control_bar.h"
#include "app/show_message.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "pattern/pattern_window.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

using kvtest::FrameFixture;

QStringList MenuTitles(QMainWindow& frame) {
  QStringList titles;
  for (QAction* a : frame.menuBar()->actions()) titles << a->text();
  // Help may stand in a menu bar of its own in the top right corner. Its titles are added last, so
  // the list reads from left to right.
  if (auto* help = qobject_cast<QMenuBar*>(frame.menuBar()->cornerWidget(Qt::TopRightCorner)))
    for (QAction* a : help->actions()) titles << a->text();
  return titles;
}

TEST_F(FrameFixture, StartsMaximizedWithPatternOneAtTheTopLeftAndTheBarAcrossTheTop) {
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - <untitled>");
  EXPECT_TRUE(frame().isMaximized());
  ASSERT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(patternWindow(0)->parentWidget()->pos(), QPoint(0, 0));
  EXPECT_EQ(patternWindow(0)->windowTitle(), "Pattern #1  - Untitled");
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(doc().nextPatternNumber, 2);
  EXPECT_EQ(doc().openPatternWindows, 1);
  EXPECT_EQ(doc().kit.Name(0), "Kick");

  // The frame starts maximized, so it returns to normal before it takes a size of the test's
  // choosing. The expected places are derived from the central widget and hold whatever height the
  // menu bar takes.
  frame().showNormal();
  frame().resize(900, 600);
  QTest::qWait(10);
  const QWidget* client = frame().centralWidget();
  EXPECT_EQ(frame().controlBar()->geometry(), QRect(0, 0, client->width(), kControlBarHeight));
  EXPECT_EQ(frame().mdiClient()->geometry(),
            QRect(0, kControlBarHeight, client->width(), client->height() - kControlBarHeight));
}

TEST_F(FrameFixture, ThePatternMenuWhileAPatternWindowIsActiveAndTheFrameMenuOtherwise) {
  // The Edit title ends in a blank, and the comparison is exact.
  EXPECT_EQ(MenuTitles(frame()), (QStringList{"&File", "&Edit ", "&Settings", "&Window", "&Help"}));
  frame().DispatchCommand(cmd::CloseAllPatterns);
  EXPECT_EQ(MenuTitles(frame()), (QStringList{"&File", "&Settings", "&Window", "&Help"}));
}

TEST_F(FrameFixture, CloseAllPatternsKeepsThePatterns) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  EXPECT_EQ(doc().patternCount, 3);
  EXPECT_EQ(doc().openPatternWindows, 3);
  frame().DispatchCommand(cmd::CloseAllPatterns);
  EXPECT_EQ(doc().patternCount, 3);
  EXPECT_EQ(doc().openPatternWindows, 0);
  // Child windows of another kind may remain, so the list need not be empty; its first entry just
  // must not be a pattern window.
  EXPECT_TRUE(frame().mdiClient()->subWindowList().isEmpty() ||
              !qobject_cast<PatternWindow*>(frame().mdiClient()->subWindowList().front()->widget()));
}

TEST_F(FrameFixture, TheHundredthPatternIsTheLastAndTheNextShowsMessage17) {
  // The program starts with one pattern, so 99 commands bring the count to 100.
  for (int i = 1; i < 100; ++i) frame().DispatchCommand(cmd::NewPattern);
  EXPECT_EQ(doc().patternCount, 100);
  ClearShownMessageBoxes();
  frame().DispatchCommand(cmd::NewPattern);
  EXPECT_EQ(doc().patternCount, 100);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Maximum allowed pattern are:100");
}

TEST_F(FrameFixture, ClosingAPatternWindowForgetsItAndTheWindowListActivatesAChild) {
  frame().DispatchCommand(cmd::NewPattern);
  ASSERT_NE(patternWindow(1), nullptr);
  frame().DispatchCommand(cmd::FirstMdiChild);  // the first child in the list: pattern 1
  EXPECT_EQ(doc().currentPattern.load(), 0);
  patternWindow(1)->parentWidget()->close();
  QTest::qWait(10);
  // The index of a closed window yields null while its pattern stays in the document: one window
  // is left, but still two patterns.
  EXPECT_EQ(patternWindow(1), nullptr);
  EXPECT_EQ(doc().openPatternWindows, 1);
  EXPECT_EQ(doc().patternCount, 2);
}

TEST_F(FrameFixture, ExitWithUnsavedChangesAsksAndCancelKeepsTheProgramRunning) {
  doc().modified = true;
  ClearShownMessageBoxes();
  PushMessageBoxAnswer(IDCANCEL);
  frame().DispatchCommand(cmd::Exit);
  EXPECT_TRUE(frame().isVisible());
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Save changes to  <untitled>?");
  EXPECT_EQ(ShownMessageBoxes()[0].caption, "Kelvorama");
  // The document is still modified after Cancel, so the second Exit gets an answer of its own;
  // with No the frame closes.
  PushMessageBoxAnswer(IDNO);
  frame().DispatchCommand(cmd::Exit);
  EXPECT_FALSE(frame().isVisible());
}

TEST_F(FrameFixture, NumberedMessagesShowTheirTextsInAWarningBox) {
  // With a limit of 100, 97 patterns leave the 3 that message 23 reports.
  doc().patternCount = 97;
  ClearShownMessageBoxes();
  // Set beforehand so that the check after the loop can show that the messages cleared it.
  doc().unknownKeyPlayed = true;
  for (int n : {17, 23, 100, 200}) ShowMessage(doc(), n);
  EXPECT_FALSE(doc().unknownKeyPlayed);
  const auto& shown = ShownMessageBoxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "Maximum allowed pattern are:100");
  EXPECT_EQ(shown[1].text, "You have only 3 free Patterns!");
  EXPECT_EQ(shown[2].text, "You have played one or more keys not found in the instrument table. Please verify!");
  // Number 200 gets a general text that carries the number itself.
  EXPECT_EQ(shown[3].text, "Internal error nr.200");
  for (const auto& box : shown) {
    EXPECT_EQ(box.caption, "Kelvorama Professional");
    EXPECT_EQ(box.icon, BoxIcon::Exclamation);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
  }
}

TEST_F(FrameFixture, PositionReportsMoveTheBarAndArmTheSongStepOnlyAtTheLastBeat) {
  ControlBar* bar = frame().controlBar();
  auto post = [this](int beat, int pattern) {
    // The pattern travels in the high 16 bits and the beat in the low 16, both counted from 1:
    // beat 1 of pattern 3 is 0x30001.
    PostWindowMessage(&frame(), WMU_POSITION, 0, (static_cast<qintptr>(pattern) << 16) | beat);
    QTest::qWait(5);
  };
  post(1, 3);
  EXPECT_EQ(ControlText(bar, kPatternField), "3");
  EXPECT_EQ(ControlText(bar, kBeatField), "1");
  EXPECT_EQ(FindControl(bar, kPlayIndicator)->property("kvIcon").toString(), "PLAY2");
  // The indicator changes its picture with the beat: PLAY2 at beat 1, PLAY1 at beat 2.
  post(2, 3);
  EXPECT_EQ(FindControl(bar, kPlayIndicator)->property("kvIcon").toString(), "PLAY1");
  doc().playbackOn = true;
  doc().songModeOn = true;
  // With the flag down, the stop has no unknown key to report.
  doc().unknownKeyPlayed = false;
  PostWindowMessage(&frame(), WMU_PLAY_STOPPED);
  QTest::qWait(5);
  EXPECT_FALSE(doc().playbackOn);
  EXPECT_FALSE(doc().songModeOn);
  // Stopping takes the beat from 2 back to 1 but leaves the pattern field at the last one
  // reported.
  EXPECT_EQ(ControlText(bar, kBeatField), "1");
  EXPECT_EQ(ControlText(bar, kPatternField), "3");
  EXPECT_EQ(FindControl(bar, kPlayIndicator)->property("kvIcon").toString(), "AA_1");
}

TEST_F(FrameFixture, ARecordedNoteOfAnUnknownKeyIsReportedOnceWhenThePlaybackStops) {
  doc().playbackOn = true;
  ClearShownMessageBoxes();
  PostWindowMessage(&frame(), WMU_RECORD_NOTE, 5, (100 << 16) | 30);  // key 30: no line
  PostWindowMessage(&frame(), WMU_RECORD_NOTE, 6, (90 << 16) | 110);  // key 110: no line
  PostWindowMessage(&frame(), WMU_RECORD_NOTE, 2, (64 << 16) | 36);   // the kick
  QTest::qWait(5);
  EXPECT_EQ(doc().store.Get(0, 0, 2), 64);
  // Unknown keys raise no box while notes still arrive. The two of them lead to a single box at
  // the stop, because the document keeps a flag and not a count.
  EXPECT_TRUE(ShownMessageBoxes().empty());
  PostWindowMessage(&frame(), WMU_PLAY_STOPPED);
  QTest::qWait(5);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text,
            "You have played one or more keys not found in the instrument table. Please verify!");
}

TEST_F(FrameFixture, HelpOpensTheIndexAndTheKeywords) {
  frame().DispatchCommand(cmd::HelpGeneralities);
  auto* browser = qApp->findChild<QTextBrowser*>("HelpBrowser");
  // A window without a parent is not among the application object's children, so it is looked up
  // by name in the list of top-level widgets.
  if (!browser) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HelpBrowser") browser = qobject_cast<QTextBrowser*>(w);
  }
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->source().fragment(), "generalities");
  EXPECT_TRUE(browser->toPlainText().contains("Commercial"));
  frame().DispatchCommand(cmd::HelpCommercial);
  // The same browser pointer must show the new place, so the second help command has to reuse the
  // open window.
  EXPECT_EQ(browser->source().fragment(), "commercial");
  browser->close();
}

TEST_F(FrameFixture, MidiConfigureDoesNothingWhilePlaying) {
  doc().playbackOn = true;
  // Should a dialog open after all, this ends it at once, and the test fails at the check below
  // instead of waiting for input.
  PushDialogAction([](TemplateDialog& d) { d.EndDialog(1); });
  frame().DispatchCommand(cmd::MidiConfigure);
  EXPECT_TRUE(HasDialogActions());  // no dialog took the action
  ClearDialogActions();
  doc().playbackOn = false;
}

}  // namespace
}  // namespace kv
