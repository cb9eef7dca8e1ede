// "&Undo" and "&Redo" in the running program: the keys, the windows brought in line with the
// document, Modified, and a playback that goes on meanwhile.
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>

#include "app/control_bar.h"
#include "app/file_commands.h"
#include "app/menus.h"
#include "document/commands.h"
#include "document/undo_history.h"
#include "engine/engine_api.h"
#include "engine/loopback_devices.h"
#include "pattern/pattern_window.h"
#include "pattern/relayout.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// The tests drive a running frame with key clicks and dispatched commands, then compare the
// document's bytes with what the windows show: cell pixels, captions and the number of open
// windows. The fixture selects a loopback MIDI output, so playback can start, and stops any
// playback before the frame is torn down. Where a command asks through a dialog or message box,
// its answer is queued before the command is sent. Several checks rest on the step before them, so
// the order within a test matters.
const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

class UndoInTheProgram : public kvtest::FrameFixture {
 protected:
  void SetUp() override {
    // The environment variable and the profile entry are written before the base set-up, so both
    // are in place by the time it runs.
    setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
    WriteProfileString("Midi Settings", "Output", kLoopbackOutputName, ProfilePath());
    FrameFixture::SetUp();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early and can reach this point with playback still on. The
    // stop is followed by a wait of up to 2000 ms for playbackOn to clear; a timeout is ignored,
    // so tear-down goes on either way.
    if (doc().playbackOn) KVSTOPPLAY();
    (void)QTest::qWaitFor([this] { return !doc().playbackOn; }, 2000);
    FrameFixture::TearDown();
  }
  // The keys into the active pattern window, as a user types them.
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // With no focused widget the key goes to the frame, so keyClick has a target in either case.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
    QTest::keyClick(target, key, modifiers);
    QTest::qWait(2);
  }
  void Undo() { Keys(Qt::Key_Z, Qt::ControlModifier); }
};

TEST_F(UndoInTheProgram, TheEditPopupEndsWithUndoAndRedoAndTheirKeys) {
  const auto table = MenuTable(true);
  // Converting to string_view compares characters rather than pointers, and the match is exact,
  // including the space after "Edit".
  const auto edit = std::find_if(table.begin(), table.end(),
                                 [](const MenuPopup& p) { return std::string_view(p.title) == "&Edit "; });
  ASSERT_NE(edit, table.end());
  const auto& items = edit->items;
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 3].text, nullptr);  // a separator before them
  EXPECT_STREQ(items[items.size() - 2].text, "&Undo");
  EXPECT_EQ(items[items.size() - 2].command, cmd::Undo);
  EXPECT_STREQ(items.back().text, "&Redo");
  EXPECT_EQ(items.back().command, cmd::Redo);
  EXPECT_EQ(MenuShortcuts(cmd::Undo), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
  EXPECT_EQ(MenuShortcuts(cmd::Redo),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
  // The items before them are the same as ever.
  EXPECT_STREQ(items[items.size() - 4].text, "&Auto Generator");
}

TEST_F(UndoInTheProgram, TheKeysTakeAClickBackAndDoItAgainOnTheGrid) {
  PatternWindow* w = patternWindow(0);
  ASSERT_NE(w, nullptr);
  ClickCell(w, 4, 6);
  ASSERT_EQ(doc().store.Get(0, 4, 6), 127);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::uint8_t byte;
    QColor colour;
  };
  // Each row starts from the state the row before it left: the clicked 127 goes to 0, back to 127,
  // to 0 again and to 127. Both redo keys therefore get an undone step to work on.
  const Case keys[] = {
      {Qt::Key_Z, Qt::ControlModifier, 0, kGrey},
      {Qt::Key_Y, Qt::ControlModifier, 127, kRed},
      {Qt::Key_Z, Qt::ControlModifier, 0, kGrey},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 127, kRed},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(QKeySequence(c.modifiers | c.key).toString().toStdString());
    Keys(c.key, c.modifiers);
    EXPECT_EQ(doc().store.Get(0, 4, 6), c.byte);
    // The pixel is checked as well as the byte, since a correct document could still have a stale
    // cell on screen.
    EXPECT_EQ(CellPixel(w, 4, 6), c.colour);
  }
}

TEST_F(UndoInTheProgram, UndoingANewPatternClosesItsWindow) {
  frame().DispatchCommand(cmd::NewPattern);
  ASSERT_NE(patternWindow(1), nullptr);
  ASSERT_EQ(doc().openPatternWindows, 2);
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(patternWindow(1), nullptr);
  EXPECT_EQ(doc().patternCount, 1);
  // The undo must also take back the numbering: the counter returns to 2, not just the pattern
  // count to 1.
  EXPECT_EQ(doc().nextPatternNumber, 2);
  EXPECT_EQ(doc().openPatternWindows, 1);
  EXPECT_EQ(doc().currentPattern.load(), 0);
  // Done again, the pattern is back in the document; its window is for the pattern list to open.
  frame().DispatchCommand(cmd::Redo);
  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(doc().openPatternWindows, 1);
}

TEST_F(UndoInTheProgram, UndoingADeleteBringsThePatternItsTitleAndItsSongPlacesBack) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  doc().store.Set(1, 2, 3, 90);
  doc().SetTitle(1, "Middle");
  doc().SetTitle(2, "Last");
  // Song entries are one above the store index: 2 is "Middle" at index 1, and 3 is "Last" at index
  // 2.
  doc().songVector[0] = 2;
  doc().songVector[1] = 3;
  // Emptying the history here drops the two new patterns from it, so the single undo below can
  // only take back the delete.
  doc().undoHistory->Clear();
  doc().currentPattern.store(1);
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::DeletePattern);
  ASSERT_EQ(doc().patternCount, 2);
  ASSERT_EQ(doc().Title(1), "Last");
  ASSERT_EQ(doc().songVector[0], 2);
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(doc().patternCount, 3);
  EXPECT_EQ(doc().Title(1), "Middle");
  EXPECT_EQ(doc().Title(2), "Last");
  EXPECT_EQ(doc().store.Get(1, 2, 3), 90);
  EXPECT_EQ(doc().songVector[0], 2);
  EXPECT_EQ(doc().songVector[1], 3);
  // Every window that is open shows the caption of the pattern at its index.
  for (int i = 0; i < kMaxPatterns; ++i) {
    if (PatternWindow* w = patternWindow(i)) {
      EXPECT_EQ(w->windowTitle(), w->Caption()) << i;
    }
  }
}

TEST_F(UndoInTheProgram, UndoingATitleRestoresTheCaption) {
  PatternWindow* w = patternWindow(0);
  // The action is queued first because the dialog opens and finishes inside OnCommand; the caption
  // is checked right after that call.
  PushDialogAction([](TemplateDialog& d) {
    d.SetItemText(101, "Groove");
    d.Command(1);
  });
  w->OnCommand(cmd::Title);
  ASSERT_EQ(w->windowTitle(), "Pattern #1  - Groove");
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(doc().Title(0), "Untitled");
  EXPECT_EQ(w->windowTitle(), "Pattern #1  - Untitled");
}

TEST_F(UndoInTheProgram, UndoBackToTheSavedFileClearsModified) {
  kvtest::TempDir dir;
  PatternWindow* w = patternWindow(0);
  ClickCell(w, 1, 1);
  PushFileDialogAnswer(QString::fromStdString(dir.File("song.kvp")));
  ASSERT_TRUE(FileSaveAsCommand(frame()));
  ASSERT_FALSE(doc().modified);
  ClickCell(w, 2, 2);
  EXPECT_TRUE(doc().modified);
  // The first undo removes the click at 2, 2 and lands on the saved state, so Modified clears. The
  // second goes past the save and removes the click at 1, 1, so the document differs from the file
  // again. Saving must therefore leave the history usable.
  Undo();
  EXPECT_FALSE(doc().modified);
  EXPECT_EQ(doc().store.Get(0, 1, 1), 127);
  Undo();
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - song.kvp");
}

TEST_F(UndoInTheProgram, DuringAPlaybackHitsAreUndoneButTheGridWaits) {
  PatternWindow* w = patternWindow(0);
  frame().DispatchCommand(cmd::NewPattern);  // a second pattern, so Div/Beat has work
  // The new pattern has a window of its own, so the first pattern's window is made active again
  // before it is clicked and played.
  frame().mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  frame().SetClickActivatedWindow(w);
  ClickCell(w, 3, 3);
  ASSERT_EQ(doc().store.Get(0, 3, 3), 127);
  w->OnCommand(cmd::Play);
  ASSERT_TRUE(doc().playbackOn);
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(doc().store.Get(0, 3, 3), 0) << "a hit is taken back while the pattern plays";
  KVSTOPPLAY();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !doc().playbackOn; }, 2000));

  // A re-lay onto another grid is not taken back under a running playback, as Div/Beat is refused.
  doc().store.Set(0, 0, 4, 90);
  ASSERT_TRUE(RelayoutPatterns(doc(), 4, 4));
  w->OnCommand(cmd::Play);
  ASSERT_TRUE(doc().playbackOn);
  frame().DispatchCommand(cmd::Undo);
  // The refused undo must leave its step in the history: the same command after playback stops
  // brings back 8 divisions and the byte 90.
  EXPECT_EQ(doc().divisionsPerBeat, 4);
  KVSTOPPLAY();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !doc().playbackOn; }, 2000));
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(doc().divisionsPerBeat, 8);
  EXPECT_EQ(doc().store.Get(0, 0, 4), 90);
}

}  // namespace
}  // namespace kv
