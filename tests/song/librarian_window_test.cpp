/*
 * Drives the librarian window through its controls and checks both what it shows and what reaches
 * the open document. The fixture writes two library files, and a test lists one of them with View
 * before it imports or auditions a pattern. Answers to file dialogs and message boxes are queued
 * before the click that needs them, and the boxes shown are read back from a log afterwards, so
 * that log is cleared just before the step under test. The audition tests also follow the playback
 * state, the mouse capture and the slot that is borrowed for playing.
 */
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "engine/engine_api.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"
#include "tests/song/tool_window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// A library in 4/4 with 4 divisions: pattern 1 ("Backbeat") hits line 5 on every beat and line 0
// on step 0, pattern 2 has no hits, pattern 3 ("Twelve") has a hit on each of the 12 steps of a
// 3/4 bar on line 2. A second file in 3/4 holds the same patterns.
class LibrarianTest : public kvtest::ToolWindowFixture {
 protected:
  void SetUp() override {
    ToolWindowFixture::SetUp();
    fourFour = WriteLibrary("four.kvp", 4, 4);
    threeFour = WriteLibrary("three.kvp", 4, 3);
    Restore(librarian());
  }

  // The store counts patterns from 0, so indexes 0 and 2 are patterns 1 and 3 of the list. Index 1
  // gets neither hits nor a title and is listed as "Untitled". `beats` may be 0, which gives a
  // well-formed file that the librarian refuses.
  std::string WriteLibrary(const std::string& name, int divisions, int beats) {
    auto file = std::make_unique<Document>();
    file->SetKitName("ROCK.KBR");
    file->tempo = 300;
    file->divisionsPerBeat = static_cast<std::int16_t>(divisions);
    file->beatsPerMeasure = static_cast<std::int16_t>(beats);
    file->patternCount = 3;
    file->store.Set(0, 0, 0, 127);
    // The hits cover 16 steps even when `beats` is 3, so in three.kvp the one on step 12 lies past
    // the measure of 4 x 3 = 12 steps.
    for (int s = 0; s < 16; s += 4) file->store.Set(0, 5, s, 90);
    // Each step has a loudness of its own, s + 1, so that a test can tell after a recalculation
    // which source step landed where.
    for (int s = 0; s < 12; ++s) file->store.Set(2, 2, s, static_cast<std::uint8_t>(s + 1));
    file->SetTitle(0, "Backbeat");
    file->SetTitle(2, "Twelve");
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteProjectFile(path, *file));
    return path;
  }

  // The answer has to be queued first, because the file dialog is asked for while the click is
  // being handled.
  void View(const std::string& path) {
    PushFileDialogAnswer(QString::fromStdString(path));
    Click(librarian(), kLibViewFile);
  }

  // Looks at all kMaxSteps steps, not just those of the document's measure, so hits beyond the
  // measure show up too. The result is in ascending order, and a loudness of 0 counts as no hit.
  std::vector<int> StepsOnLine(int pattern, int line) {
    std::vector<int> steps;
    for (int s = 0; s < kMaxSteps; ++s)
      if (doc().store.Get(pattern, line, s)) steps.push_back(s);
    return steps;
  }

  kvtest::TempDir dir;
  std::string fourFour;
  std::string threeFour;
};

TEST_F(LibrarianTest, ViewFileListsAFilesPatternsAndHeaderValuesWithoutOpeningIt) {
  View(threeFour);
  ASSERT_FALSE(ShownFileDialogs().empty());
  const FileDialogOptions& shown = ShownFileDialogs().back();
  EXPECT_EQ(shown.title, "View a Librarian");
  EXPECT_EQ(shown.filterDescription, "Kelvorama Professional file (*.kvp)");
  EXPECT_EQ(shown.filterPattern, "*.kvp");
  EXPECT_EQ(shown.defaultExtension, "kvp");
  EXPECT_TRUE(shown.fileMustExist);

  EXPECT_EQ(ToolSubWindowOf(librarian())->windowTitle(), "Librarian - three.kvp");
  EXPECT_EQ(Rows(librarian()->list()), (QStringList{"\t 1.\tBackbeat", "\t 2.\tUntitled", "\t 3.\tTwelve"}));
  EXPECT_EQ(SelectedRow(librarian()->list()), 0);
  EXPECT_EQ(ControlText(librarian(), kLibDivisions), "4");
  EXPECT_EQ(ControlText(librarian(), kLibBeats), "3");
  EXPECT_EQ(ControlText(librarian(), kLibPatternCount), "3");
  EXPECT_EQ(ControlText(librarian(), kLibTempo), "300");
  EXPECT_EQ(ControlText(librarian(), kLibKitName), "ROCK.KBR");
  // The document is not touched.
  EXPECT_EQ(doc().patternCount, 1);
  // The file has 4 divisions and the document 8, so a header value that leaked into the document
  // would show here.
  EXPECT_EQ(doc().divisionsPerBeat, 8);
  EXPECT_FALSE(doc().modified);
  EXPECT_TRUE(doc().currentFileName.empty());
}

TEST_F(LibrarianTest, AFailedViewShowsWhyAndKeepsTheListedLibrary) {
  // Gives the document the measure of four.kvp, so that the import at the end is done without a
  // question about recalculating.
  doc().divisionsPerBeat = 4;
  View(fourFour);
  const std::string notProject = dir.File("riff.kvp");
  ASSERT_TRUE(WriteFileAtomically(notProject, std::vector<std::uint8_t>(700, 'R')));
  const std::string zeroBeats = WriteLibrary("zero.kvp", 4, 0);
  struct Case {
    std::string path;
    QString text;
  };
  const Case cases[] = {
      {dir.File("gone.kvp"), "FILE NOT FOUND!"},
      {notProject, "Not a valid Kelvorama Professional file!"},
      {zeroBeats,
       "This library cannot be used: its measure of 4 divisions per beat and 0 beats per measure holds no "
       "steps or more than 64."},
  };
  for (const Case& c : cases) {
    // Cleared in each round, since the check below expects exactly one box per case.
    ClearShownMessageBoxes();
    View(c.path);
    ASSERT_EQ(ShownMessageBoxes().size(), 1u) << c.path;
    EXPECT_EQ(ShownMessageBoxes()[0].text, c.text);
    EXPECT_EQ(librarian()->library().path, fourFour);
    EXPECT_EQ(ToolSubWindowOf(librarian())->windowTitle(), "Librarian - four.kvp");
    EXPECT_EQ(librarian()->list()->count(), 3);
    // Of the header values this one tells the files apart: zero.kvp would show 0 here.
    EXPECT_EQ(ControlText(librarian(), kLibBeats), "4");
  }
  // Import reads the file that is listed.
  SelectRow(librarian()->list(), 0);
  Click(librarian(), kLibImport);
  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(doc().Title(1), "Backbeat");
}

TEST_F(LibrarianTest, ImportAndAuditionNeedALibraryAndRoom) {
  struct Case {
    int id;
    bool loaded;
    QString text;
  };
  // The rows share one window and a listed library stays listed, so the two cases without a
  // library have to come first.
  const Case cases[] = {
      {kLibImport, false, "No Library loaded."},
      {kLibAudition, false, "No Library loaded."},
      {kLibImport, true, "Your file has already filled 100 patterns. No room to work with Librarian!"},
      {kLibAudition, true, "Your file has already filled 100 patterns. No room to work with Librarian!"},
  };
  for (const Case& c : cases) {
    if (c.loaded) {
      View(fourFour);
      // Only the count is raised, no patterns are made: the refusal goes by the count alone.
      doc().patternCount = kMaxPatterns;
    }
    ClearShownMessageBoxes();
    Click(librarian(), c.id);
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].text, c.text);
    EXPECT_FALSE(doc().playbackOn);
  }
}

TEST_F(LibrarianTest, ImportWithTheDocumentsMeasureAsksNothingAndBringsUpThePatternList) {
  // The document starts with 8 divisions per beat; with 4 it matches the file and no recalculation
  // is offered.
  doc().divisionsPerBeat = 4;
  View(fourFour);
  ClearShownMessageBoxes();
  SelectRow(librarian()->list(), 0);
  Click(librarian(), kLibImport);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(doc().nextPatternNumber, 3);
  EXPECT_EQ(doc().Title(1), "Backbeat");
  EXPECT_EQ(StepsOnLine(1, 5), (std::vector<int>{0, 4, 8, 12}));
  EXPECT_EQ(StepsOnLine(1, 0), (std::vector<int>{0}));
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(patternWindow(1), nullptr) << "no window is opened for it";
  QMdiSubWindow* list = ToolSubWindowOf(patternList());
  EXPECT_FALSE(list->isMinimized());
  EXPECT_EQ(frame().mdiClient()->activeSubWindow(), list);
  EXPECT_EQ(Rows(patternList()->list()).back(), "\t 2.\tBackbeat");
  EXPECT_EQ(ControlText(patternList(), kPatListTotal), "2");
  // Of 100 patterns 2 are in use, which leaves 98.
  EXPECT_EQ(ControlText(patternList(), kPatListFree), "98");
}

TEST_F(LibrarianTest, ImportFromThreeFourIntoFourFourRecalculatesWhenAskedTo) {
  doc().divisionsPerBeat = 4;
  View(threeFour);
  SelectRow(librarian()->list(), 2);
  ClearShownMessageBoxes();
  // Cancel is tried first, while the document still has its single pattern, so the counts below
  // show that nothing was added.
  PushMessageBoxAnswer(IDCANCEL);
  Click(librarian(), kLibImport);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Divisions or Beat/Measure are different. Recalculate?");
  EXPECT_EQ(ShownMessageBoxes()[0].caption, "Warning");
  EXPECT_EQ(ShownMessageBoxes()[0].buttons, BoxButtons::OkCancel);
  EXPECT_EQ(ShownMessageBoxes()[0].icon, BoxIcon::Question);
  EXPECT_EQ(doc().patternCount, 1) << "Cancel imports nothing";
  EXPECT_FALSE(doc().modified);

  // The row is not selected again: the second click relies on the selection having outlived the
  // cancelled import.
  PushMessageBoxAnswer(IDOK);
  Click(librarian(), kLibImport);
  EXPECT_EQ(doc().patternCount, 2);
  // A step s lands on s x 16 / 12, rounded down: 2 stays on 2, 3 goes to 4 and 11 to 14. Steps 3,
  // 7, 11 and 15 of the new measure get nothing.
  EXPECT_EQ(StepsOnLine(1, 2), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}));
  for (int s = 0; s < 12; ++s) EXPECT_EQ(doc().store.Get(1, 2, StepsOnLine(1, 2)[s]), s + 1);
  EXPECT_EQ(doc().Title(1), "Twelve");
  EXPECT_EQ(librarian()->librarySelection(), 2);
}

TEST_F(LibrarianTest, AnImportStopsWhenTheFileCanNoLongerBeOpened) {
  doc().divisionsPerBeat = 4;
  View(fourFour);
  // An import reads the file again by its path, so a library that is still listed is not enough
  // once the file is gone.
  std::remove(fourFour.c_str());
  ClearShownMessageBoxes();
  Click(librarian(), kLibImport);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "FILE NOT FOUND!");
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(doc().Title(1), "Untitled");
  EXPECT_FALSE(doc().modified);
}

// Auditions through the engine's loopback output.
TEST_F(LibrarianTest, AnAuditionPlaysTheFirstUnusedSlotWithoutCountingIt) {
  View(fourFour);
  SelectRow(librarian()->list(), 0);
  // Drops notes logged earlier, so that the keys compared below come from this audition.
  ClearLoopbackOutputLog();
  Click(librarian(), kLibAudition);
  ASSERT_TRUE(doc().playbackOn);
  EXPECT_FALSE(doc().songModeOn);
  // The document's one pattern has slot 0, so slot 1 is the first unused one; the count stays at 1
  // while it plays.
  EXPECT_EQ(librarian()->auditionSlot(), 1);
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(QWidget::mouseGrabber(), FindControl(librarian(), kLibStopAudition));
  EXPECT_EQ(QApplication::focusWidget(), FindControl(librarian(), kLibStopAudition));
  const int line0 = doc().kit.Key(0), line5 = doc().kit.Key(5);
  ASSERT_TRUE(QTest::qWaitFor([] { return NoteOnKeys().size() >= 6; }, 5000));
  const auto keys = NoteOnKeys();
  EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 3), (std::vector<int>{line0, line5, line5}));
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "2") << "the slot plays as pattern 2";

  // The next click anywhere ends the capture, as it does for a button; a press on the
  // librarian's own surface gives it back to "&Stop Audit." while something plays.
  QWidget* stop = FindControl(librarian(), kLibStopAudition);
  // The release is outside the button, so it ends the capture without counting as a click that
  // would stop the audition.
  QTest::mouseRelease(stop, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  QTest::mousePress(librarian(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(QWidget::mouseGrabber(), stop);

  // Import does nothing while the audition plays.
  Click(librarian(), kLibImport);
  EXPECT_EQ(doc().patternCount, 1);

  Click(librarian(), kLibStopAudition);
  EXPECT_FALSE(doc().playbackOn);
  EXPECT_FALSE(librarian()->auditionSlot().has_value());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(doc().patternCount, 1);
  // The slot was never counted as a pattern, so its hits have to be gone once the audition ends.
  EXPECT_TRUE(StepsOnLine(1, 5).empty());
  EXPECT_TRUE(StepsOnLine(1, 0).empty());
  EXPECT_FALSE(doc().modified);
}

TEST_F(LibrarianTest, AnAuditionTheEngineRefusesLeavesTheSlotEmpty) {
  // Without an output device the engine refuses to play. This is set before the click, and the
  // checks below want no slot, hits or mouse capture left over from the failed start.
  WriteProfileString("Midi Settings", "Output", "<none>", ProfilePath());
  View(fourFour);
  SelectRow(librarian()->list(), 0);
  ClearShownMessageBoxes();
  Click(librarian(), kLibAudition);
  EXPECT_FALSE(doc().playbackOn);
  EXPECT_FALSE(ShownMessageBoxes().empty()) << "the engine says why it cannot play";
  EXPECT_FALSE(librarian()->auditionSlot().has_value());
  EXPECT_TRUE(StepsOnLine(1, 5).empty());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(LibrarianTest, AnAuditionStoppedFromAnotherWindowStillEmptiesItsSlot) {
  View(fourFour);
  SelectRow(librarian()->list(), 0);
  Click(librarian(), kLibAudition);
  ASSERT_TRUE(doc().playbackOn);
  // The song window's stop ends whatever plays.
  SendCommand(frame().songWindow, 19);
  // The stop does not come from the librarian's own button, so the slot may be released only after
  // the Qt loop has run; hence a wait of up to 5 seconds instead of a check at once.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !librarian()->auditionSlot().has_value(); }, 5000));
  EXPECT_TRUE(StepsOnLine(1, 5).empty());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(doc().patternCount, 1);
}

}  // namespace
}  // namespace kv
