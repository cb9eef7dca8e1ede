// Files handed to the program from outside its dialogs: the command line, drops on any window of the
// frame, the recent files of the File popups; and Undo and Redo from every window.
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>

#include "app/command_line.h"
#include "app/menus.h"
#include "app/open_file.h"
#include "app/program.h"
#include "app/recent_files.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "document/undo_history.h"
#include "kit/kit_file.h"
#include "pattern/pattern_edits.h"
#include "pattern/pattern_window.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// The helpers write real files into `dir`, which each test then opens, drops or chooses through
// the frame. What came of it is read back from the document, the boxes shown and the menus.
class FilesFromOutside : public kvtest::FrameFixture {
 protected:
  // A project of tempo 150 whose pattern 1 has a hit at line 2, step 3.
  std::string Project(const std::string& name) {
    // Built in a document of its own, so that the open one holds none of these values until the
    // file is opened.
    Document other;
    other.kit = doc().kit;
    other.tempo = 150;
    other.divisionsPerBeat = 8;
    other.beatsPerMeasure = 4;
    other.store.Set(0, 2, 3, 90);
    other.patternCount = 1;
    const std::string path = dir.File(name);
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(WriteProjectFile(path, other));
    return path;
  }
  // A copy of the current kit in which just the first name differs, so reading that name back
  // tells whether the file became the kit.
  std::string Kit(const std::string& name, const std::string& firstName) {
    DrumKit kit = doc().kit;
    kit.SetName(0, firstName);
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteKitFile(path, kit));
    return path;
  }
  // The texts stand in the order the boxes came up and add up until ClearShownMessageBoxes, so a
  // test with several phases clears them in between.
  std::vector<QString> Texts() const {
    std::vector<QString> texts;
    for (const auto& box : ShownMessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  // A drag of `files` let go over `target`, as the windowing system delivers it.
  void Drop(QWidget* target, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at(2, 2);
    // The enter goes first, since Qt delivers a drop only to a widget that has accepted the drag.
    // Both events point to `data`, which therefore has to live until the drop is handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Runs the event loop for a moment, so that anything the drop has posted is done before the
    // test looks.
    QTest::qWait(5);
  }
  // Separators become "-", so that a test can compare the order and grouping of the entries as one
  // list. The cast is there because frame() is not const.
  QStringList FileMenuTexts(bool patternMenu) const {
    QStringList texts;
    for (QAction* a : const_cast<FilesFromOutside*>(this)->frame().FileMenu(patternMenu)->actions())
      texts << (a->isSeparator() ? "-" : a->text());
    return texts;
  }
  kvtest::TempDir dir;
};

TEST(CommandLine, TakesOneFileHelpVersionAndTheToolkitsOptions) {
  using A = CommandLine::Action;
  // A toolkit option takes its value with it: after "-platform offscreen" the file is still
  // beat.mid, while "-style" with nothing behind it is a usage error. After "--" a leading dash
  // belongs to the file name. A request for the version drops the file given beside it.
  const struct {
    std::vector<std::string> args;
    A action;
    std::string file;
  } cases[] = {
      {{}, A::Run, ""},
      {{"song.kvp"}, A::Run, "song.kvp"},
      {{"-platform", "offscreen", "beat.mid"}, A::Run, "beat.mid"},
      {{"--", "-odd-name.kvp"}, A::Run, "-odd-name.kvp"},
      {{"--help"}, A::Help, ""},
      {{"a.kvp", "--version"}, A::Version, ""},
      {{"--frobnicate"}, A::Usage, ""},
      {{"a.kvp", "b.kvp"}, A::Usage, ""},
      {{"-style"}, A::Usage, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << (c.args.empty() ? "" : c.args.front());
    EXPECT_EQ(line.file, c.file);
    // An error text is there exactly when the action is Usage.
    EXPECT_EQ(line.action == A::Usage, !line.error.empty());
  }
}

TEST(FileKinds, ByExtensionWithoutRegardToCase) {
  EXPECT_EQ(KindOfFile("/a/SONG.KVP"), FileKind::Project);
  for (const char* midi : {"x.mid", "x.MIDI", "x.smf"}) EXPECT_EQ(KindOfFile(midi), FileKind::MidiFile) << midi;
  EXPECT_EQ(KindOfFile("rock.kbr"), FileKind::Kit);
  // Just the last extension counts, so x.kvp.bak is no project, and a bare "kvp" without a dot has
  // no extension at all.
  for (const char* other : {"x.wav", "kvp", "x.kvp.bak", "x"}) EXPECT_EQ(KindOfFile(other), FileKind::Other) << other;
}

TEST_F(FilesFromOutside, AProjectOpensAsFileOpenDoesAndAFailureChangesNothing) {
  const std::string project = Project("GROOVE.KVP");
  OpenFileOfAnyKind(frame(), project);
  EXPECT_EQ(doc().currentFilePath, project);
  EXPECT_EQ(doc().tempo, 150);
  EXPECT_EQ(doc().store.Get(0, 2, 3), 90);
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - GROOVE.KVP");

  // Unsaved changes: the question first; Cancel keeps everything.
  doc().modified = true;
  // The answer is queued before the call, because the question comes up and is answered inside it.
  PushMessageBoxAnswer(IDCANCEL);
  // OTHER.KVP is a readable project with the same tempo and hit as the first, so the path is what
  // tells that it was not opened.
  OpenFileOfAnyKind(frame(), Project("OTHER.KVP"));
  EXPECT_EQ(doc().currentFilePath, project);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], "Save changes to  GROOVE.KVP?");

  // A file that cannot be read: message 1, the document as it was.
  ClearShownMessageBoxes();
  // With unsaved changes left, the question about saving would come up as well and the list of
  // texts below would not match.
  doc().modified = false;
  OpenFileOfAnyKind(frame(), dir.File("MISSING.KVP"));
  EXPECT_EQ(Texts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_EQ(doc().currentFilePath, project);
  EXPECT_EQ(doc().tempo, 150);
}

TEST_F(FilesFromOutside, AMidiFileStartsTheImportDialogAndAKitFileBecomesTheKit) {
  const std::string midi = dir.File("beat.midi");
  // No track follows these fourteen bytes; they are enough to bring up the import dialog, which
  // the test cancels.
  ASSERT_TRUE(WriteFileAtomically(midi, std::vector<std::uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96}));
  QString shownTitle;
  // Runs while the dialog is up, inside OpenFileOfAnyKind. The title it stores proves that the
  // dialog came, since a cancelled import leaves no other trace.
  PushDialogAction([&](TemplateDialog& d) {
    shownTitle = d.windowTitle();
    d.Command(IDCANCEL);
  });
  const int tempo = doc().tempo;
  OpenFileOfAnyKind(frame(), midi);
  EXPECT_FALSE(shownTitle.isEmpty());
  EXPECT_EQ(doc().tempo, tempo);
  EXPECT_FALSE(doc().modified);

  OpenFileOfAnyKind(frame(), Kit("ROCK.KBR", "Boom"));
  EXPECT_EQ(doc().kit.Name(0), "Boom");
  // Covers both files so far: neither the cancelled import nor the kit put up a message.
  EXPECT_TRUE(Texts().empty());

  // take.wav is never written. The text is the one for a kind that cannot be opened, not FILE NOT
  // FOUND!, so the name alone decides.
  OpenFileOfAnyKind(frame(), dir.File("take.wav"));
  EXPECT_EQ(Texts(), std::vector<QString>{QString::fromStdString(NotOpenableText("take.wav"))});
}

TEST_F(FilesFromOutside, DropsLandTheSameOnTheFrameAndOnAnyWindowInIt) {
  const std::string project = Project("DROP.KVP");
  Drop(&frame(), {QString::fromStdString(project)});
  EXPECT_EQ(doc().currentFilePath, project);

  // On a text field of the kit window, which takes drops of its own, and on a pattern grid.
  auto* edit = frame().kitWindow->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  Drop(edit, {QString::fromStdString(Kit("JAZZ.KBR", "Brush"))});
  EXPECT_EQ(doc().kit.Name(0), "Brush");

  doc().modified = true;
  PushMessageBoxAnswer(IDCANCEL);
  // The drop meets the same question about unsaved changes as a file opened directly, and Cancel
  // keeps the project that was dropped first.
  Drop(patternWindow(0), {QString::fromStdString(Project("NEXT.KVP"))});
  EXPECT_EQ(doc().currentFilePath, project);
  EXPECT_EQ(Texts(), std::vector<QString>{"Save changes to  DROP.KVP?"});

  ClearShownMessageBoxes();
  doc().modified = false;
  Drop(patternWindow(0), {QString::fromStdString(dir.File("notes.txt"))});
  // Two files in one drop give one message for the whole drop, so two texts are expected in all:
  // one for notes.txt and one for this pair.
  Drop(&frame(), {QString::fromStdString(project), QString::fromStdString(dir.File("b.kvp"))});
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0], QString::fromStdString(NotOpenableText("notes.txt")));
  EXPECT_TRUE(Texts()[1].startsWith("Drop one file at a time"));
  EXPECT_EQ(doc().currentFilePath, project);
}

TEST_F(FilesFromOutside, RecentFilesAreKeptInTheProfileAndListedAboveExitInBothPopups) {
  std::vector<std::string> projects;
  for (const char* name : {"A.KVP", "B.KVP", "C.KVP", "D.KVP", "E&F.KVP"}) projects.push_back(Project(name));
  // The list holds four. Opening A to E leaves E, D, C, B; saving makes it SAVED, E, D, C; opening
  // B again gives B, SAVED, E, D.
  for (const auto& p : projects) OpenFileOfAnyKind(frame(), p);
  // Saving under a new name puts that one first too.
  const std::string saved = dir.File("SAVED.KVP");
  PushFileDialogAnswer(QString::fromStdString(saved));
  frame().DispatchCommand(cmd::FileSaveAs);
  // Opened again, B moves to the top instead of standing twice.
  OpenFileOfAnyKind(frame(), projects[1]);

  const std::string ini = ProfilePath();
  EXPECT_EQ(GetProfileString("Recent Files", "File1", "", ini), projects[1]);
  EXPECT_EQ(GetProfileString("Recent Files", "File2", "", ini), saved);
  EXPECT_EQ(GetProfileString("Recent Files", "File3", "", ini), projects[4]);
  EXPECT_EQ(GetProfileString("Recent Files", "File4", "", ini), projects[3]);
  for (const bool patternMenu : {false, true}) {
    const QStringList texts = FileMenuTexts(patternMenu);
    ASSERT_GE(texts.size(), 8) << texts.join('|').toStdString();
    // Compared from the end, so that the entries above About do not matter. The ampersand in
    // E&F.KVP is doubled, or Qt would take it as the mark of a shortcut letter.
    EXPECT_EQ(texts.mid(texts.size() - 8),
              (QStringList{"A&bout", "-", "&1 B.KVP", "&2 SAVED.KVP", "&3 E&&F.KVP", "&4 D.KVP", "-"} << "E&xit"))
        << texts.join('|').toStdString();
  }

  // The list survives the frame: a new one reads it back.
  frame_.reset();
  // The old frame is gone before the new one is built on the same document, so the entries can
  // come only from what was stored.
  frame_ = CreateMainWindows(*doc_);
  // Asserted, because the loop below would pass over a missing entry without a word and trigger
  // nothing.
  ASSERT_EQ(FileMenuTexts(false).filter("&2 SAVED.KVP").size(), 1);

  // Chosen from the menu, an entry opens; one that has vanished is said and taken off.
  std::filesystem::remove(saved);
  for (QAction* a : frame().FileMenu(false)->actions())
    if (a->text() == "&2 SAVED.KVP") a->trigger();
  EXPECT_EQ(Texts(), std::vector<QString>{"FILE NOT FOUND!"});
  // Three are left and those below move up: D.KVP was &4 and is &3 from here on, in the other
  // popup too.
  EXPECT_EQ(ReadRecentFiles(ini), (std::vector<std::string>{projects[1], projects[4], projects[3]}));
  EXPECT_EQ(FileMenuTexts(true).filter("SAVED").size(), 0);
  for (QAction* a : frame().FileMenu(true)->actions())
    if (a->text() == "&3 D.KVP") a->trigger();
  EXPECT_EQ(doc().currentFilePath, projects[3]);
  EXPECT_EQ(ReadRecentFiles(ini).front(), projects[3]);
}

TEST_F(FilesFromOutside, UndoAndRedoKeysWorkFromEveryWindow) {
  const auto toolWindows = {frame().kitWindow, frame().songWindow, frame().patternListWindow, frame().librarianWindow};
  for (QWidget* tool : toolWindows) {
    ASSERT_NE(tool, nullptr);
    // Puts a hit into an empty cell as an edit that can be undone. It toggles, so the cell has to
    // be empty at the start of each round.
    ToggleHitAt(doc(), 0, 4, 4, 90);
    ASSERT_NE(doc().store.Get(0, 4, 4), 0);
    auto* sub = qobject_cast<QMdiSubWindow*>(tool->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    frame().mdiClient()->setActiveSubWindow(sub);
    tool->setFocus();
    QTest::qWait(5);
    // Shows that the tool window has really become the active one, with the menu that goes without
    // a pattern window; otherwise the keys would be tried from the wrong place.
    ASSERT_FALSE(frame().showsPatternMenu()) << tool->objectName().toStdString();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : tool;
    // A text field keeps its own undo; the keys go to the window itself here.
    if (qobject_cast<QLineEdit*>(focus)) focus = tool;
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().store.Get(0, 4, 4), 0) << tool->objectName().toStdString();
    QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(doc().store.Get(0, 4, 4), 0) << tool->objectName().toStdString();
    // Undone once more, so that the next window's toggle sets the hit again instead of removing
    // it.
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().store.Get(0, 4, 4), 0) << tool->objectName().toStdString();
  }
}

TEST_F(FilesFromOutside, UndoingADeleteOpensTheDeletedPatternsWindowAgain) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  doc().SetTitle(1, "Middle");
  doc().SetTitle(2, "Last");
  // Forgets the two new patterns, so that the Undo below can take back nothing but the delete.
  doc().undoHistory->Clear();
  // Pattern 2 is deleted with its window open; the window of pattern 3 stays open too.
  doc().currentPattern.store(1);
  ASSERT_NE(patternWindow(1), nullptr);
  ASSERT_NE(patternWindow(2), nullptr);
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::DeletePattern);
  ASSERT_EQ(doc().patternCount, 2);
  // Indexes count from 0: with pattern 2 gone, "Last" moves from index 2 to 1 and nothing stands
  // at 2.
  ASSERT_EQ(patternWindow(2), nullptr);
  frame().DispatchCommand(cmd::Undo);
  ASSERT_EQ(doc().patternCount, 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(patternWindow(i), nullptr) << i;
    // The windows behind the restored pattern change their number again, so each title has to
    // match the caption worked out afresh.
    EXPECT_EQ(patternWindow(i)->windowTitle(), patternWindow(i)->Caption()) << i;
  }
  EXPECT_EQ(doc().openPatternWindows, 3);
  // Done again, the window goes again.
  frame().DispatchCommand(cmd::Redo);
  EXPECT_EQ(patternWindow(2), nullptr);
  EXPECT_EQ(doc().openPatternWindows, 2);

  // A pattern deleted while its window was closed comes back without one.
  frame().DispatchCommand(cmd::Undo);
  frame().DestroyPatternWindow(patternWindow(2));
  // Lowered by hand beside the direct call, so that the count agrees with the two windows left.
  --doc().openPatternWindows;
  doc().undoHistory->Clear();
  doc().currentPattern.store(2);
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::DeletePattern);
  frame().DispatchCommand(cmd::Undo);
  EXPECT_EQ(doc().patternCount, 3);
  // The delete remembers whether a window was open, so Undo brings back the third pattern but
  // opens nothing for it.
  EXPECT_EQ(patternWindow(2), nullptr);
}

TEST(FileDialogFilters, ShowTheirPatternOnce) {
  const struct {
    const char* description;
    const char* extension;
    const char* shown;
  } cases[] = {
      {"Kelvorama files ", "kvp", "Kelvorama files (*.kvp)"},
      {"Kelvorama files (*.kvp) ", "kvp", "Kelvorama files (*.kvp)"},
      {"Standard MIDI (*.mid)", "mid", "Standard MIDI (*.mid)"},
      {"Drum Kit file (*.kbr)", "kbr", "Drum Kit file (*.kbr)"},
  };
  // The pattern is added just where the description lacks it, and a trailing space neither doubles
  // the gap before it nor stays at the end.
  for (const auto& c : cases)
    EXPECT_EQ(NameFilterText(FileOptions(false, "t", c.description, c.extension)), c.shown) << c.description;
}

}  // namespace
}  // namespace kv
