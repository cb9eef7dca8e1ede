// File New, Open, Save and Save As through the frame's commands, with the file dialogs and the
// save-changes question answered by script.
#include <filesystem>
#include <fstream>
#include <optional>

#include <QMdiSubWindow>

#include "app/control_bar.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "tests/kit_ui/kit_ui_fixture.h"

namespace kv {
namespace {

using kvtest::KitUiFixture;

// A read that yields nothing becomes an empty vector, so a missing file and an empty one look
// alike here. Where that matters, the test checks separately that the file exists or that the
// bytes are not empty.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  auto bytes = ReadFileBytes(path, 1 << 20);
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Binary mode keeps newline bytes from being translated on platforms that do so. An empty vector
// still creates the file, with no bytes in it, which the "empty.kvp" case below relies on.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The list holds each box since the last ClearShownMessageBoxes, so comparing it whole also
// catches a box too many or in the wrong order.
std::vector<QString> ShownTexts() {
  std::vector<QString> texts;
  for (const auto& box : ShownMessageBoxes()) texts.push_back(box.text);
  return texts;
}

// A document with three patterns, the middle one empty, the last holding the very last cell.
void FillDocument(Document& doc) {
  // Must differ from the 8 that File New sets, or the checks after New and after Open could not
  // tell the two states apart.
  doc.divisionsPerBeat = 16;
  doc.beatsPerMeasure = 4;
  doc.tempo = 140;
  doc.store.Set(0, 0, 0, 127);
  doc.store.Set(0, 7, 12, 60);
  doc.store.Set(2, 24, 63, 127);
  doc.SetTitle(0, "Intro");
  doc.SetTitle(2, "Ending");
  // Three song entries in a row, which SongLength has to give back as 3 after the file is
  // reopened.
  doc.songVector[0] = 1;
  doc.songVector[1] = 3;
  doc.songVector[2] = 1;
  // Set by hand so that the later check for a cleared flag proves that Save As cleared it.
  doc.modified = true;
}

TEST_F(KitUiFixture, SaveAsNewAndOpenBringTheDocumentBackThroughTheDialogs) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  // FillDocument writes to pattern index 2, so the test stops here unless the starting pattern and
  // the two new ones add up to three.
  ASSERT_EQ(doc().patternCount, 3);
  FillDocument(doc());

  const std::string path = dir_.File("groove.kvp");
  // The answer has to be queued before the command, because the dialog is asked and answered
  // inside DispatchCommand.
  PushFileDialogAnswer(QString::fromStdString(path));
  frame().DispatchCommand(cmd::FileSaveAs);
  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  // A copy, so that it stays good whatever later dialogs do to the list.
  const FileDialogOptions saveDialog = ShownFileDialogs()[0];
  EXPECT_TRUE(saveDialog.save);
  EXPECT_EQ(saveDialog.title, "Save As File");
  EXPECT_EQ(saveDialog.filterDescription, "Kelvorama files (*.kvp) ");
  EXPECT_EQ(saveDialog.filterPattern, "*.kvp");
  EXPECT_EQ(saveDialog.defaultExtension, "kvp");
  EXPECT_TRUE(saveDialog.overwritePrompt);
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - groove.kvp");
  EXPECT_FALSE(doc().modified);
  // Encoding the document again after the save must give the very bytes on disk, so the file
  // matches what is still in memory.
  EXPECT_EQ(Bytes(path), EncodeProjectFile(doc()));
  // Kept from before File New, to be compared with the kit that Open brings back from the file.
  const auto kit = doc().kit.Encode();

  // New does not ask: nothing changed since the save.
  frame().DispatchCommand(cmd::FileNew);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - <untitled>");
  EXPECT_EQ(doc().patternCount, 1);
  // The one pattern left is number 1, so the next one made has to be number 2 and not carry on
  // from the three before.
  EXPECT_EQ(doc().nextPatternNumber, 2);
  EXPECT_EQ(doc().openPatternWindows, 1);
  ASSERT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(patternWindow(1), nullptr);
  Settle();
  EXPECT_EQ(patternWindow(0)->windowTitle(), "Pattern #1  - Untitled");
  EXPECT_EQ(doc().divisionsPerBeat, 8);
  // New puts the divisions back to 8 but leaves the tempo at the 140 set by FillDocument.
  EXPECT_EQ(doc().tempo, 140);
  EXPECT_EQ(doc().store.Get(0, 0, 0), 0);
  EXPECT_EQ(doc().store.Get(2, 24, 63), 0);

  // The extension check ignores case.
  const std::string mixed = dir_.File("MIXED.Kvp");
  std::filesystem::copy_file(path, mixed);
  // Moves the tempo away from 140 first. New left it at 140, so without this step the checks after
  // Open would pass even if the tempo were never read from the file.
  frame().controlBar()->SetTempoField(100);
  PushFileDialogAnswer(QString::fromStdString(mixed));
  frame().DispatchCommand(cmd::FileOpen);
  ASSERT_EQ(ShownFileDialogs().size(), 2u);
  const FileDialogOptions openDialog = ShownFileDialogs()[1];
  EXPECT_FALSE(openDialog.save);
  EXPECT_EQ(openDialog.title, "Open a File");
  EXPECT_EQ(openDialog.filterDescription, "Kelvorama files ");
  EXPECT_EQ(openDialog.filterPattern, "*.kvp");
  EXPECT_TRUE(openDialog.fileMustExist);

  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - MIXED.Kvp");
  EXPECT_EQ(doc().currentFilePath, mixed);
  EXPECT_FALSE(doc().modified);
  EXPECT_EQ(doc().patternCount, 3);
  EXPECT_EQ(doc().nextPatternNumber, 4);
  // Three patterns come back but just one window opens, the first pattern's; the others have no
  // window until asked for.
  EXPECT_EQ(doc().openPatternWindows, 1);
  EXPECT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(patternWindow(2), nullptr);
  EXPECT_EQ(doc().store.Get(0, 0, 0), 127);
  EXPECT_EQ(doc().store.Get(0, 7, 12), 60);
  EXPECT_EQ(doc().store.Get(2, 24, 63), 127);
  EXPECT_FALSE(doc().store.PatternHasHits(1));
  EXPECT_EQ(doc().Title(0), "Intro");
  EXPECT_EQ(doc().Title(1), "Untitled");
  EXPECT_EQ(doc().Title(2), "Ending");
  EXPECT_EQ(SongLength(doc()), 3);
  EXPECT_EQ(doc().divisionsPerBeat, 16);
  EXPECT_EQ(doc().tempo, 140);
  // The document and the control bar are checked separately, since Open has to refresh the field,
  // which showed 100, as well as load the value.
  EXPECT_EQ(ControlText(frame().controlBar(), kTempoField), "140");
  EXPECT_EQ(doc().kit.Encode(), kit);
  EXPECT_EQ(doc().KitName(), "standard");
}

// Each name goes through a full round: save under the typed name, clear the cell in memory, open
// the written name and look for the cell again. The loop reuses one document, so each round starts
// from what the previous Open loaded.
TEST_F(KitUiFixture, SaveAsWithAnotherExtensionWritesAProjectThatOpensAgain) {
  doc().store.Set(0, 3, 5, 90);
  doc().modified = true;
  // "x.mid" keeps its own ending and gets ".kvp" after it, "take." already ends in a dot and gets
  // just "kvp", and "Loud.KVP" is left alone because case does not count.
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"x.mid", "x.mid.kvp"}, {"take.", "take.kvp"}, {"Loud.KVP", "Loud.KVP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    PushFileDialogAnswer(QString::fromStdString(dir_.File(c.typed)));
    frame().DispatchCommand(cmd::FileSaveAs);
    EXPECT_EQ(doc().currentFilePath, dir_.File(c.written));
    EXPECT_EQ(Bytes(dir_.File(c.written)), EncodeProjectFile(doc()));
    // Open takes it back: it has the extension Open asks for.
    doc().store.Set(0, 3, 5, 0);
    PushFileDialogAnswer(QString::fromStdString(dir_.File(c.written)));
    frame().DispatchCommand(cmd::FileOpen);
    // An empty list means that Open neither refused the file nor asked about unsaved changes, so
    // the save before it must have cleared the modified flag.
    EXPECT_TRUE(ShownTexts().empty());
    // The cell was set to 0 after the save, so 90 can only have come from the file.
    EXPECT_EQ(doc().store.Get(0, 3, 5), 90);
  }
  // The name as typed must not appear beside the one with the added extension.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.mid")));
}

TEST_F(KitUiFixture, FileDialogsOpenInTheProjectsFolder) {
  // A folder below the test's own, so that a dialog starting in the test folder itself would be
  // noticed.
  const std::filesystem::path folder = std::filesystem::path(dir_.path()) / "songs";
  std::filesystem::create_directories(folder);
  PushFileDialogAnswer(QString::fromStdString((folder / "groove.kvp").string()));
  frame().DispatchCommand(cmd::FileSaveAs);
  // Every dialog afterwards, the kit window's too, starts where the project is.
  PushFileDialogAnswer(std::nullopt);
  SendCommand(kitWindow(), kKitLoadButton);
  PushFileDialogAnswer(std::nullopt);
  frame().DispatchCommand(cmd::FileOpen);
  ASSERT_EQ(ShownFileDialogs().size(), 3u);
  // Starts at 1 because dialog 0 is the Save As that gave the project its folder in the first
  // place.
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_EQ(ShownFileDialogs()[i].startFolder.toStdString(), folder.string())
        << ShownFileDialogs()[i].title.toStdString();
}

// One row per way through the question. Each row resets files, document, logs and answers, runs
// File New, then checks what was asked, what reached the disk and whether New went ahead.
TEST_F(KitUiFixture, TheSaveChangesQuestionGoesOnOnlyWhenTheDocumentIsSafe) {
  struct Case {
    const char* name;
    int answer;
    bool hasFile;
    // The two levels mean different things. An empty outer optional says that no Save As dialog
    // may appear; an outer value holding an empty inner one says that the dialog appears and is
    // cancelled.
    std::optional<std::optional<std::string>> saveAsAnswer;  // a Save As dialog and its answer (nullopt = Cancel)
    bool writeFails;
    bool goesOn;
    // Texts expected after the question itself, which is checked on its own and then taken off the
    // list.
    std::vector<QString> messagesAfterQuestion;
  };
  const std::string own = dir_.File("own.kvp");
  const std::string chosen = dir_.File("chosen.kvp");
  const std::vector<Case> cases = {
      {"cancel", IDCANCEL, true, std::nullopt, false, false, {}},
      {"no", IDNO, true, std::nullopt, false, true, {}},
      {"yes, saved to its file", IDYES, true, std::nullopt, false, true, {}},
      {"yes, saved under a chosen name", IDYES, false, std::optional<std::string>(chosen), false, true, {}},
      {"yes, save as cancelled", IDYES, false, std::optional<std::string>(), false, false, {}},
      {"yes, its file cannot be written", IDYES, true, std::nullopt, true, false, {"FILE NOT FOUND!"}},
      {"yes, the chosen file cannot be written",
       IDYES,
       false,
       std::optional<std::string>(chosen),
       true,
       false,
       {"FILE NOT FOUND!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files from an earlier row would make the existence check below pass wrongly. Removing a file
    // that is not there is no error.
    std::filesystem::remove(own);
    std::filesystem::remove(chosen);
    // An empty name and path make the document untitled, which sends a "yes" to the Save As dialog
    // instead of straight to a file.
    doc().currentFileName = c.hasFile ? "own.kvp" : "";
    doc().currentFilePath = c.hasFile ? own : "";
    // The name was set directly in the document, so the caption has to be brought in line by hand.
    frame().SetFrameCaption();
    doc().store.Set(0, 3, 3, 90);
    doc().modified = true;
    ClearShownMessageBoxes();
    ClearShownFileDialogs();
    PushMessageBoxAnswer(c.answer);
    if (c.saveAsAnswer) {
      // Both branches have to become optional<QString>; the empty one stands for Cancel in the
      // dialog.
      PushFileDialogAnswer(*c.saveAsAnswer ? std::optional<QString>(QString::fromStdString(**c.saveAsAnswer))
                                           : std::nullopt);
    }
    // Ten bytes get through before writing fails, so the failing rows test a write that breaks off
    // partway and not one that never starts.
    SetWriteFailureAfterBytesForTesting(c.writeFails ? std::optional<std::size_t>(10) : std::nullopt);

    frame().DispatchCommand(cmd::FileNew);
    // Switched off before the first ASSERT, since a failed ASSERT leaves the test at once and
    // would leave the failure set for later tests.
    SetWriteFailureAfterBytesForTesting(std::nullopt);

    ASSERT_GE(ShownMessageBoxes().size(), 1u);
    const ShownMessageBox& question = ShownMessageBoxes()[0];
    EXPECT_EQ(question.text, c.hasFile ? "Save changes to  own.kvp?" : "Save changes to  <untitled>?");
    EXPECT_EQ(question.caption, "Kelvorama");
    EXPECT_EQ(question.buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(question.icon, BoxIcon::Question);
    std::vector<QString> after = ShownTexts();
    // Drops the question, leaving the messages that followed it. The ASSERT above guarantees that
    // there is a first element to erase.
    after.erase(after.begin());
    EXPECT_EQ(after, c.messagesAfterQuestion);
    EXPECT_EQ(ShownFileDialogs().size(), c.saveAsAnswer ? 1u : 0u);

    // A file is expected only after "yes", with a working write and a place to write to: the
    // document's own file or a name given in the dialog. In the "save as cancelled" row the outer
    // optional is set but the inner one is empty, so this is false.
    const bool saved = c.answer == IDYES && !c.writeFails && (c.hasFile || (c.saveAsAnswer && *c.saveAsAnswer));
    const std::string target = c.hasFile ? own : chosen;
    EXPECT_EQ(std::filesystem::exists(target), saved);
    if (saved) {
      // Read into a separate document, so the check cannot be satisfied by what is still in
      // memory.
      Document back;
      ASSERT_TRUE(ReadProjectFile(target, back).ok);
      EXPECT_EQ(back.store.Get(0, 3, 3), 90);
    }
    // Going on means that New has emptied the document, whether the change was saved or given up
    // with "no". Otherwise the hit, the flag, the name and the window must all still be there, so
    // that nothing is lost.
    if (c.goesOn) {
      EXPECT_EQ(doc().store.Get(0, 3, 3), 0);
      EXPECT_FALSE(doc().modified);
      EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - <untitled>");
    } else {
      EXPECT_EQ(doc().store.Get(0, 3, 3), 90);
      EXPECT_TRUE(doc().modified);
      EXPECT_EQ(doc().currentFileName, c.hasFile ? "own.kvp" : "");
      EXPECT_NE(patternWindow(0), nullptr);
    }
  }
}

TEST_F(KitUiFixture, OpenAndExitStopWhenTheSaveAfterYesFails) {
  const std::string other = dir_.File("other.kvp");
  Document saved;
  saved.patternCount = 1;
  saved.store.Set(0, 1, 1, 30);
  ASSERT_TRUE(WriteProjectFile(other, saved));

  doc().currentFileName = "own.kvp";
  // The folders in this path are never created, so the save fails by itself without the write
  // failure switch.
  doc().currentFilePath = dir_.File("no/such/folder/own.kvp");
  doc().store.Set(0, 3, 3, 90);
  doc().modified = true;

  PushMessageBoxAnswer(IDYES);
  PushFileDialogAnswer(QString::fromStdString(other));  // must not be asked for
  frame().DispatchCommand(cmd::FileOpen);
  EXPECT_EQ(ShownTexts(), (std::vector<QString>{"Save changes to  own.kvp?", "FILE NOT FOUND!"}));
  EXPECT_TRUE(ShownFileDialogs().empty());
  // Takes the queued answer out by running a dialog directly. This is done only if Open asked for
  // none, since otherwise the answer is already used up.
  if (ShownFileDialogs().empty()) RunFileDialog(nullptr, {});  // the unused answer must not reach later tests
  EXPECT_EQ(doc().store.Get(0, 3, 3), 90);
  EXPECT_EQ(doc().store.Get(0, 1, 1), 0);
  EXPECT_TRUE(doc().modified);

  ClearShownMessageBoxes();
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::Exit);
  EXPECT_EQ(ShownTexts(), (std::vector<QString>{"Save changes to  own.kvp?", "FILE NOT FOUND!"}));
  // A failed save has to stop Exit as well, so the frame stays open with the unsaved hit in it.
  EXPECT_TRUE(frame().isVisible());
}

// A refused file must change nothing, so one document with its own title, hits, windows and name
// goes through all the rows and is checked in full after each.
TEST_F(KitUiFixture, AFileThatCannotBeOpenedLeavesTheOpenDocumentUntouched) {
  Document valid;
  valid.patternCount = 1;
  valid.store.Set(0, 9, 9, 127);
  const auto good = EncodeProjectFile(valid);
  auto badSignature = good;
  // Only the first two bytes differ from the good encoding, so a refusal of this file has to come
  // from them.
  badSignature[0] = 'V';
  badSignature[1] = 'K';

  struct Case {
    const char* file;
    std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: no such file
    QString message;
  };
  // The rows with a wrong extension hold valid contents, so only the name can be the reason for
  // refusing them. "wrong.kvpx" starts with the right extension but goes on, which must not count
  // as a match.
  const std::vector<Case> cases = {
      {"wrong.kv", good, "Kelvorama Professional files must have *.kvp extension!"},
      {"wrong.kvpx", good, "Kelvorama Professional files must have *.kvp extension!"},
      {"noextension", good, "Kelvorama Professional files must have *.kvp extension!"},
      {"signature.kvp", badSignature, "Not a valid Kelvorama Professional file!"},
      {"empty.kvp", std::vector<std::uint8_t>{}, "Not a valid Kelvorama Professional file!"},
      {"missing.kvp", std::nullopt, "FILE NOT FOUND!"},
  };

  frame().DispatchCommand(cmd::NewPattern);
  doc().store.Set(1, 4, 4, 60);
  doc().SetTitle(1, "Mine");
  doc().currentFileName = "mine.kvp";
  doc().currentFilePath = dir_.File("mine.kvp");
  frame().SetFrameCaption();
  // With the flag clear, Open asks no save question, and the message of each row stands alone in
  // the list.
  doc().modified = false;
  PatternWindow* first = patternWindow(0);
  PatternWindow* second = patternWindow(1);
  const auto kit = doc().kit.Encode();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_.File(c.file);
    if (c.bytes) WriteBytes(path, *c.bytes);
    ClearShownMessageBoxes();
    PushFileDialogAnswer(QString::fromStdString(path));
    frame().DispatchCommand(cmd::FileOpen);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{c.message});
    EXPECT_EQ(doc().store.Get(1, 4, 4), 60);
    // The valid file holds 127 in this cell; 0 shows that none of its hits got into the open
    // document.
    EXPECT_EQ(doc().store.Get(0, 9, 9), 0);
    EXPECT_EQ(doc().Title(1), "Mine");
    EXPECT_EQ(doc().patternCount, 2);
    EXPECT_EQ(doc().kit.Encode(), kit);
    EXPECT_EQ(doc().currentFileName, "mine.kvp");
    EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - mine.kvp");
    // Comparing pointers checks that these are still the same windows and not new ones opened in
    // their place.
    EXPECT_EQ(patternWindow(0), first);
    EXPECT_EQ(patternWindow(1), second);
    EXPECT_FALSE(doc().modified);
  }
}

TEST_F(KitUiFixture, SaveAfterOpenWritesWhereTheFileWasOpenedFromAfterKitDialogs) {
  const std::filesystem::path projects = std::filesystem::path(dir_.path()) / "projects";
  const std::filesystem::path kits = std::filesystem::path(dir_.path()) / "kits";
  std::filesystem::create_directories(projects);
  std::filesystem::create_directories(kits);
  // Project and kits lie in different folders, so a save that followed the last dialog's folder
  // would end up in the wrong one.
  const std::string project = (projects / "live.kvp").string();
  Document saved;
  saved.patternCount = 1;
  saved.store.Set(0, 2, 2, 90);
  ASSERT_TRUE(WriteProjectFile(project, saved));
  PushFileDialogAnswer(QString::fromStdString(project));
  frame().DispatchCommand(cmd::FileOpen);
  ASSERT_EQ(doc().currentFilePath, project);

  // Kit dialogs in another folder in between.
  kvtest::WriteKit((kits / "FUNK.KBR").string(), kvtest::NumberedKit("Funk", 40));
  PushFileDialogAnswer(QString::fromStdString((kits / "FUNK.KBR").string()));
  SendCommand(kitWindow(), kKitLoadButton);
  PushFileDialogAnswer(QString::fromStdString((kits / "FUNK2.KBR").string()));
  SendCommand(kitWindow(), kKitSaveAsButton);
  ASSERT_EQ(doc().KitName(), "FUNK2.KBR");
  doc().store.Set(0, 5, 5, 127);
  doc().modified = true;
  // Forgets the Open and kit dialogs, so that the empty list below speaks for Save alone.
  ClearShownFileDialogs();

  frame().DispatchCommand(cmd::FileSave);
  EXPECT_TRUE(ShownFileDialogs().empty());
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_FALSE(doc().modified);
  Document back;
  ASSERT_TRUE(ReadProjectFile(project, back).ok);
  EXPECT_EQ(back.store.Get(0, 5, 5), 127);
  EXPECT_EQ(back.store.Get(0, 2, 2), 90);
  // The kit saved under a new name in between travels with the project, its name as well as its
  // entries.
  EXPECT_EQ(back.KitName(), "FUNK2.KBR");
  EXPECT_EQ(back.kit.Name(3), "Funk3");
  // This is where the project would land if Save joined its bare file name to the folder of the
  // latest dialog.
  EXPECT_FALSE(std::filesystem::exists(kits / "live.kvp"));
}

TEST_F(KitUiFixture, AFailedSaveKeepsTheOldFileTheFlagAndTheName) {
  const std::string path = dir_.File("keep.kvp");
  doc().store.Set(0, 1, 1, 30);
  PushFileDialogAnswer(QString::fromStdString(path));
  frame().DispatchCommand(cmd::FileSaveAs);
  const auto first = Bytes(path);
  ASSERT_FALSE(first.empty());

  doc().store.Set(0, 2, 2, 60);
  doc().modified = true;
  // Stays on for both the Save and the Save As below, and is switched off right after the second
  // command.
  SetWriteFailureAfterBytesForTesting(100);
  frame().DispatchCommand(cmd::FileSave);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_TRUE(doc().modified);
  // The bytes of the first, good save must survive whole, so a broken write may not touch the old
  // file before the new one is complete.
  EXPECT_EQ(Bytes(path), first);

  ClearShownMessageBoxes();
  const std::string other = dir_.File("other.kvp");
  PushFileDialogAnswer(QString::fromStdString(other));
  frame().DispatchCommand(cmd::FileSaveAs);
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_FALSE(std::filesystem::exists(other));
  // A Save As that fails must not move the document to the new name, or the next Save would go to
  // a file that was never written.
  EXPECT_EQ(doc().currentFilePath, path);
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - keep.kvp");
  EXPECT_TRUE(doc().modified);
  // Looks for files starting with ".~" in the folder, since neither failed save may leave one
  // behind.
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    leftovers += entry.path().filename().string().starts_with(".~") ? 1 : 0;
  EXPECT_EQ(leftovers, 0u);
}

}  // namespace
}  // namespace kv
