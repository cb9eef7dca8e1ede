// Crash recovery end to end: editors started as child processes, killed with SIGKILL after their
// edits, and the next start's question with its three answers; damaged copies; two editors at
// once.
#include "app/recovery_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QRegularExpression>

#include "app/autosave.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/process_identity.h"
#include "tests/frame/frame_fixture.h"
#include "tests/sessions/session_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Sets editors in child processes, or pairs written by hand, against OfferRecovery in the test
// process, which plays the next start. All of them share one config folder: a child's autosave
// leaves its pair there, the child is killed, and OfferRecovery finds the pair, asks and acts on
// the scripted answer. The tests compare whole encoded projects, so a recovered document has to
// match byte for byte. Answers must be pushed before OfferRecovery is called, and the autosave's
// writer must be waited for before the folder is judged. The labels stand in the order of the
// answers IDYES, IDNO and IDCANCEL.
const QStringList kLabels{"&Recover", "&Discard", "&Later"};

// A kit that differs from the standard one in every name and key.
std::string WriteOddKit(const std::string& path, int shift) {
  DrumKit kit;
  EXPECT_TRUE(ReadKitFile(StandardKitPath(), kit));
  for (int line = 0; line < kLines; ++line) {
    kit.SetName(line, "Odd" + std::to_string(shift) + "-" + std::to_string(line));
    kit.SetKey(line, static_cast<std::int16_t>(40 + (line + shift) % 50));
  }
  EXPECT_TRUE(WriteKitFile(path, kit));
  return path;
}

// Gives an identity that no running process has: the child is collected before the return, and the
// start of 1 is made up, so a later process with the same number does not match it either.
ProcessIdentity EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return ProcessIdentity{child, 1, OwnProcessIdentity().bootId};
}

class RecoveryTest : public kvtest::FrameFixture {
 protected:
  void SetUp() override {
    // The base class comes first because the autosave needs the document it sets up; TearDown lets
    // go of the autosave first for the same reason.
    FrameFixture::SetUp();
    // The folder given to the children as well, so their copies and this process's autosave meet
    // in one place.
    config = kvtest::EditorConfigFolder(root.path());
    autosave = std::make_unique<Autosave>(doc(), config);
    ClearShownMessageBoxes();
  }
  void TearDown() override {
    autosave.reset();
    FrameFixture::TearDown();
  }
  // A pair as an editor that ended would have left it.
  RecoveryFiles Leave(const std::string& project, std::int64_t savedAt, const Document& copy) {
    const ProcessIdentity ended = EndedProcess();
    // The ended process serves both for the names and for the writer in the record. With this
    // process as the writer the pair would count as one still in use and not be offered.
    const RecoveryFiles files = NewRecoveryFiles(config, ended);
    EXPECT_TRUE(WriteRecoveryFiles(files, EncodeProjectFile(copy), RecoveryRecord{project, savedAt, ended}));
    return files;
  }
  // Counts the boxes with three buttons since the list was last cleared. The message about a
  // damaged copy is not counted, and a second question in the same test brings the number to 2.
  int Questions() const {
    int n = 0;
    for (const auto& box : ShownMessageBoxes()) n += box.labels.size() == 3;
    return n;
  }

  kvtest::TempDir root;
  std::string config;
  std::unique_ptr<Autosave> autosave;
};

TEST_F(RecoveryTest, AKilledEditorsEditIsOfferedAtTheNextStartAndRecoveredExactly) {
  const std::string kit = WriteOddKit(root.File("odd.kbr"), 3);
  // The program itself; loading a kit is an edit of the document.
  kvtest::ChildEditor editor(KV_KVPRO, {QString::fromStdString(kit)}, config);
  ASSERT_TRUE(editor.Started());
  const auto pair = kvtest::WaitForCopy(config, editor.Pid());
  ASSERT_TRUE(pair) << editor.Output();
  // Read now because recovery hands this pair over to the present process, whose autosave may
  // write to the same files.
  const auto copy = ReadFileBytes(pair->files.project, 1 << 20);
  editor.Kill();

  // What that edit makes of the document this start began with: the one to get back.
  ASSERT_TRUE(LoadKitIntoDocument(doc(), kit));
  const std::vector<std::uint8_t> edited = EncodeProjectFile(doc());
  ClearShownMessageBoxes();

  // The answers are used in the order they are pushed: IDYES accepts the recovery, the next one
  // goes to the question about this start's changes.
  PushMessageBoxAnswer(IDYES);
  PushMessageBoxAnswer(IDNO);  // and the changes of this start are not kept
  ASSERT_TRUE(OfferRecovery(frame(), *autosave, config));
  ASSERT_EQ(Questions(), 1);
  const ShownMessageBox& box = ShownMessageBoxes().front();
  EXPECT_EQ(box.caption, "Kelvorama Professional");
  EXPECT_EQ(QStringList(box.labels.begin(), box.labels.end()), kLabels);
  // Built from the record the child wrote, in local time, so the text must show when the copy was
  // saved and not when the question is asked.
  const QString time = QDateTime::fromSecsSinceEpoch(pair->record->savedAt).toString("yyyy-MM-dd HH:mm");
  EXPECT_EQ(box.text,
            "Kelvorama Professional did not close properly. Recover the changes to <untitled> from " + time + "?");
  // Checks the form apart from the value: the comparison above uses the same date format and could
  // not tell if both were formatted wrongly.
  EXPECT_TRUE(QRegularExpression("from \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\?$").match(box.text).hasMatch());

  // Two separate claims: the child's copy on disk held the whole edit, and recovering it put the
  // same bytes into this document.
  EXPECT_EQ(*copy, edited);
  EXPECT_EQ(EncodeProjectFile(doc()), edited);
  EXPECT_EQ(doc().KitName(), "odd.kbr");
  EXPECT_TRUE(doc().modified);
  EXPECT_TRUE(doc().recovered);
  EXPECT_EQ(doc().currentFilePath, "");
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - <untitled> (recovered)");
  // The pair is this process's own now: another start does not offer it while this one runs.
  autosave->WaitForWriter();
  EXPECT_TRUE(FindLeftRecoveries(config).empty());
  // The same record path as the child's, read again: the pair was not deleted but now names this
  // process as its writer.
  const auto text = ReadFileBytes(pair->files.record, 4096);
  EXPECT_EQ(DecodeRecoveryRecord(std::string(text->begin(), text->end()))->writer.pid, ::getpid());
}

TEST_F(RecoveryTest, DrawnHitsComeBackExactlyAndSaveWritesTheProjectsOwnFile) {
  const std::string project = root.File("GROOVE.KVP");
  ASSERT_TRUE(WriteProjectFile(project, doc()));
  // Bytes and modification time are both kept. A rewrite with the same content would leave the
  // bytes equal and show only in the time.
  const auto userBytes = ReadFileBytes(project, 1 << 20);
  struct stat before {};
  ASSERT_EQ(::stat(project.c_str(), &before), 0);
  const std::string expectedFile = root.File("expected.kvp");
  kvtest::ChildEditor editor(
      KV_EDITOR_CHILD, {QString::fromStdString(project)}, config,
      {{"KVTEST_EDIT_WHEN", "file"}, {"KVTEST_HITS", "0,0;3,4;24,7;10,2"}, {"KVTEST_EXPECTED", expectedFile}});
  ASSERT_TRUE(editor.Started());
  ASSERT_TRUE(kvtest::WaitUntil([&] { return fs::exists(expectedFile); })) << editor.Output();
  const auto expected = ReadFileBytes(expectedFile, 1 << 20);
  ASSERT_TRUE(expected);
  // Were the child's document unchanged, the comparisons below would hold without anything having
  // been recovered.
  ASSERT_NE(*expected, *userBytes) << "the child drew nothing";
  // The autosave may have copied the document when just some of the hits were in. Waiting for a
  // copy with exactly these bytes keeps the kill from coming too early.
  ASSERT_TRUE(kvtest::WaitForCopy(config, editor.Pid(), *expected)) << editor.Output();
  editor.Kill();
  struct stat after {};
  ASSERT_EQ(::stat(project.c_str(), &after), 0);
  EXPECT_EQ(ReadFileBytes(project, 1 << 20), userBytes) << "the autosave wrote the user's file";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  PushMessageBoxAnswer(IDYES);
  ASSERT_TRUE(OfferRecovery(frame(), *autosave, config));
  EXPECT_NE(ShownMessageBoxes().back().text.indexOf("Recover the changes to GROOVE.KVP from "), -1);
  EXPECT_EQ(EncodeProjectFile(doc()), *expected);
  EXPECT_EQ(doc().store.Get(0, 24, 7), 127);
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(doc().currentFilePath, project);
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - GROOVE.KVP (recovered)");

  // The recovered document carries the path of the original project, so Save needs no dialog, and
  // the title loses its "(recovered)".
  frame().DispatchCommand(cmd::FileSave);
  EXPECT_EQ(ReadFileBytes(project, 1 << 20), expected) << "Save writes where the user expects";
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - GROOVE.KVP");
  // The autosave is polled by hand to make it notice the save; the writer is then waited for, so
  // the folder is looked at after its work is done.
  autosave->Poll();
  autosave->WaitForWriter();
  EXPECT_TRUE(kvtest::PairsIn(config).empty()) << "saved: nothing left to recover";
}

TEST_F(RecoveryTest, LaterKeepsTheCopyForTheNextStartAndDiscardDeletesIt) {
  auto copy = std::make_unique<Document>();
  copy->patternCount = 1;
  copy->store.Set(0, 4, 4, 60);
  // The project path is just text in the record; the test creates no such file, and the question
  // is asked all the same.
  const RecoveryFiles files = Leave("/music/LATER.KVP", 1798000000, *copy);

  // IDCANCEL is the answer Later. OfferRecovery returns false because nothing was recovered, and
  // it does so for Discard and for an empty folder too; the files tell the cases apart.
  PushMessageBoxAnswer(IDCANCEL);
  EXPECT_FALSE(OfferRecovery(frame(), *autosave, config));
  EXPECT_EQ(Questions(), 1);
  EXPECT_TRUE(fs::exists(files.project));
  EXPECT_TRUE(fs::exists(files.record));
  EXPECT_FALSE(doc().modified) << "Later leaves the document as it was";

  PushMessageBoxAnswer(IDNO);
  EXPECT_FALSE(OfferRecovery(frame(), *autosave, config));
  EXPECT_EQ(Questions(), 2) << "asked again at the next start";
  EXPECT_FALSE(fs::exists(files.project));
  EXPECT_FALSE(fs::exists(files.record));

  // No answer is pushed here, as no box is expected; the unchanged count shows that the discarded
  // pair is really gone.
  EXPECT_FALSE(OfferRecovery(frame(), *autosave, config));
  EXPECT_EQ(Questions(), 2) << "nothing left to ask about";
}

TEST_F(RecoveryTest, ACopyThatDoesNotReadIsNamedInAMessageAndKeptAside) {
  auto copy = std::make_unique<Document>();
  copy->patternCount = 1;
  const RecoveryFiles files = Leave("/music/BROKEN.KVP", 1798000000, *copy);
  // Replaces the copy and leaves the record whole, so it is the project half of the pair that
  // fails to read.
  ASSERT_TRUE(WriteFileAtomically(files.project, std::vector<std::uint8_t>{'N', 'O', 'T', ' ', 'K', 'V'}));

  EXPECT_FALSE(OfferRecovery(frame(), *autosave, config));
  EXPECT_EQ(Questions(), 0) << "a copy that does not read is not offered";
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  const QString text = ShownMessageBoxes()[0].text;
  EXPECT_NE(text.indexOf(QString::fromStdString(FileNameOf(files.project))), -1) << text.toStdString();
  EXPECT_NE(text.indexOf(QString::fromStdString(DamagedRecoveryFolder(config))), -1) << text.toStdString();
  // Set aside under its old file name, in the folder that the message gives, so the user can find
  // it from the text alone.
  const fs::path kept = fs::path(DamagedRecoveryFolder(config)) / FileNameOf(files.project);
  EXPECT_EQ(ReadFileBytes(kept.string(), 100), (std::vector<std::uint8_t>{'N', 'O', 'T', ' ', 'K', 'V'}));
  EXPECT_TRUE(fs::exists(fs::path(DamagedRecoveryFolder(config)) / FileNameOf(files.record)));
  EXPECT_FALSE(doc().modified);

  ClearShownMessageBoxes();
  // The damaged folder lies inside the one searched but is not searched itself; otherwise the same
  // message would return at each start.
  EXPECT_FALSE(OfferRecovery(frame(), *autosave, config));
  EXPECT_TRUE(ShownMessageBoxes().empty()) << "told once, then kept aside quietly";
}

TEST_F(RecoveryTest, TwoEditorsSideBySideKeepSeparateCopies) {
  const std::string kitA = WriteOddKit(root.File("a.kbr"), 1);
  const std::string kitB = WriteOddKit(root.File("b.kbr"), 2);
  kvtest::ChildEditor a(KV_KVPRO, {QString::fromStdString(kitA)}, config);
  // Started before the first copy is waited for, so both editors run at once and choose their
  // names in the same folder while the other is at work.
  kvtest::ChildEditor b(KV_KVPRO, {QString::fromStdString(kitB)}, config);
  ASSERT_TRUE(a.Started() && b.Started());
  const auto pairA = kvtest::WaitForCopy(config, a.Pid());
  const auto pairB = kvtest::WaitForCopy(config, b.Pid());
  ASSERT_TRUE(pairA && pairB) << a.Output() << b.Output();
  EXPECT_NE(pairA->files.project, pairB->files.project);
  EXPECT_NE(pairA->files.record, pairB->files.record);
  // Each copy holds its own editor's kit.
  for (const auto& [pair, kit] : {std::pair{*pairA, kitA}, std::pair{*pairB, kitB}}) {
    auto held = std::make_unique<Document>();
    ASSERT_TRUE(ReadProjectFile(pair.files.project, *held).ok);
    // The document keeps the kit's file name without its folder, which is enough here: "a.kbr" and
    // "b.kbr" differ.
    EXPECT_EQ(held->KitName(), FileNameOf(kit));
  }
  EXPECT_TRUE(FindLeftRecoveries(config).empty()) << "a running editor's copy is not offered";
  // Ends one editor and leaves the other running. The same search that found nothing a moment ago
  // must now give the pair of a and still pass over that of b.
  a.Kill();
  const auto left = FindLeftRecoveries(config);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].files.record, pairA->files.record);
}

}  // namespace
}  // namespace kv
