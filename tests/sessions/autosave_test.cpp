// The autosave in a running frame: when it writes (on a clock of the test's own), what the copy
// holds, that it never writes the user's file nor clears Modified, and when the copy goes away.
#include "app/autosave.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>

#include "app/recovery_dialog.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "tests/frame/frame_fixture.h"
#include "tests/sessions/session_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs an Autosave on the frame's document with a clock that stands still until a test moves it,
// so a wait of 30 s costs no real time. The autosave's own files go to state and the user's
// projects to folder, so the two can be checked apart.
class AutosaveTest : public kvtest::FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // The lambda reads now through this at each call, so moving the member later moves the
    // autosave's time too.
    autosave = std::make_unique<Autosave>(doc(), state.path(), [this] { return now; });
  }
  void TearDown() override {
    // The autosave was built on the fixture's document, so it ends before the fixture takes its
    // own things down.
    autosave.reset();
    FrameFixture::TearDown();
  }
  // The autosave looks at the document `later` after the test clock's last reading.
  void PollAt(Autosave::Clock::duration later) {
    now += later;
    autosave->Poll();
    // Tests look at the files right after a poll, so the writing has to be over before this
    // returns.
    autosave->WaitForWriter();
  }
  // A look that notices the change, and one long enough after it and after any copy before it.
  void PollUntilCopied() {
    PollAt(0s);
    PollAt(40s);
  }
  void Hit(int line, int step) { ClickCell(patternWindow(0), line, step); }
  std::optional<std::vector<std::uint8_t>> Copy() const { return ReadFileBytes(autosave->files().project, 1 << 20); }
  // True when either file is there, so a false result proves that both are gone, while a true one
  // doesn't prove that both exist.
  bool FilesThere() const { return fs::exists(autosave->files().project) || fs::exists(autosave->files().record); }
  std::string SaveProjectTo(const std::string& name) {
    const std::string path = folder.File(name);
    // The answer is queued before the command, because the dialog asks for it while
    // DispatchCommand runs.
    PushFileDialogAnswer(QString::fromStdString(path));
    frame().DispatchCommand(cmd::FileSaveAs);
    return path;
  }

  kvtest::TempDir state;
  kvtest::TempDir folder;
  Autosave::Clock::time_point now{};
  std::unique_ptr<Autosave> autosave;
};

TEST_F(AutosaveTest, TheFirstEditIsCopiedOnceItSettlesAndTheNextNotBeforeTheGap) {
  Hit(0, 0);
  ASSERT_TRUE(doc().modified);
  PollAt(0s);
  PollAt(500ms);
  EXPECT_FALSE(FilesThere()) << "a burst of clicks is copied once it has settled";
  PollAt(600ms);
  ASSERT_TRUE(FilesThere());
  EXPECT_EQ(Copy(), EncodeProjectFile(doc()));
  const auto text = ReadFileBytes(autosave->files().record, 4096);
  ASSERT_TRUE(text);
  const auto record = DecodeRecoveryRecord(std::string(text->begin(), text->end()));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->projectPath, "") << "an untitled document has no file of its own";
  EXPECT_EQ(record->writer.pid, ::getpid());
  // The record carries wall-clock time, not the test clock, which starts at its epoch; hence the
  // comparison with std::time and the 60 s of slack.
  EXPECT_NEAR(static_cast<double>(record->savedAt), static_cast<double>(std::time(nullptr)), 60);

  const auto first = Copy();
  Hit(3, 4);
  PollAt(4s);
  PollAt(20s);
  EXPECT_EQ(Copy(), first) << "not again within 30 s of the last copy";
  PollAt(6s);
  EXPECT_EQ(Copy(), EncodeProjectFile(doc()));
  EXPECT_TRUE(doc().modified) << "a copy is no save";
}

TEST_F(AutosaveTest, ACopyNeverTouchesTheUsersFile) {
  const std::string path = SaveProjectTo("SONG.KVP");
  ASSERT_EQ(doc().currentFilePath, path);
  const auto bytes = ReadFileBytes(path, 1 << 20);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  Hit(5, 5);
  PollAt(0s);
  // Two seconds are enough here, as no earlier copy holds this one back; the 40 s below give the
  // autosave another chance to write.
  PollAt(2s);
  ASSERT_TRUE(FilesThere());
  PollAt(40s);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), bytes);
  // Equal bytes alone would not show a rewrite with the same content. The modification time, down
  // to nanoseconds, catches that, and the inode catches a new file renamed over the old one.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced either";
  EXPECT_TRUE(doc().modified);
  const auto text = ReadFileBytes(autosave->files().record, 4096);
  EXPECT_EQ(DecodeRecoveryRecord(std::string(text->begin(), text->end()))->projectPath, path);
}

TEST_F(AutosaveTest, TheCopyGoesAwayOnceNothingIsUnsaved) {
  const std::string saved = SaveProjectTo("SAVED.KVP");
  const std::string other = folder.File("OTHER.KVP");
  // Written while the document is unmodified, so that the Open case has a valid project to load.
  ASSERT_TRUE(WriteProjectFile(other, doc()));
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  // The cases run in this order on one document, each starting from what the one before left
  // behind.
  const Case cases[] = {
      {"Save", [&] { frame().DispatchCommand(cmd::FileSave); }},
      {"Save As",
       [&] {
         PushFileDialogAnswer(QString::fromStdString(folder.File("AS.KVP")));
         frame().DispatchCommand(cmd::FileSaveAs);
       }},
      {"New",
       [&] {
         PushMessageBoxAnswer(IDNO);  // the changes are not to be kept
         frame().DispatchCommand(cmd::FileNew);
       }},
      {"Open",
       [&] {
         PushMessageBoxAnswer(IDNO);
         PushFileDialogAnswer(QString::fromStdString(other));
         frame().DispatchCommand(cmd::FileOpen);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New leaves the document without a path, so the Open case after it first gets a saved project
    // again.
    if (doc().currentFilePath.empty()) {
      PushFileDialogAnswer(QString::fromStdString(saved));
      frame().DispatchCommand(cmd::FileSaveAs);
    }
    Hit(1, 1);
    PollUntilCopied();
    ASSERT_TRUE(FilesThere());
    c.run();
    ASSERT_FALSE(doc().modified);
    // Half a second is less than an edit needs to settle, so the removal may wait neither for that
    // nor for the 30 s gap.
    PollAt(500ms);
    EXPECT_FALSE(FilesThere());
  }
}

TEST_F(AutosaveTest, ACleanExitRemovesTheCopyAndAnEndWithoutOneKeepsIt) {
  Hit(2, 2);
  PollUntilCopied();
  ASSERT_TRUE(FilesThere());
  const RecoveryFiles first = autosave->files();
  autosave->Finish();
  EXPECT_FALSE(fs::exists(first.project));
  EXPECT_FALSE(fs::exists(first.record));

  // No Finish: the object ends as it does when the process dies.
  autosave = std::make_unique<Autosave>(doc(), state.path(), [this] { return now; });
  // No new click is needed: Finish removed the files but the document is still modified, so the
  // new autosave copies it afresh.
  PollUntilCopied();
  const RecoveryFiles second = autosave->files();
  ASSERT_TRUE(fs::exists(second.project));
  // Destroying the object must not do what Finish does, or nothing would be left to recover after
  // a crash.
  autosave.reset();
  EXPECT_TRUE(fs::exists(second.project));
  EXPECT_TRUE(fs::exists(second.record));
}

TEST_F(AutosaveTest, ACopyThatCannotBeWrittenIsToldOnceAndTriedAgain) {
  // The parent folders don't exist either, so the copy has no place to go.
  const std::string missing = state.File("no/such/folder");
  autosave = std::make_unique<Autosave>(doc(), missing, [this] { return now; });
  QSignalSpy failed(autosave.get(), &Autosave::CopyFailed);
  WatchAutosave(*autosave, frame());
  ClearShownMessageBoxes();
  Hit(2, 2);
  PollUntilCopied();
  ASSERT_TRUE(kvtest::WaitUntil([&] { return failed.count() == 1; }));
  // The second change is noticed at 40 s on the test clock and tried at 80 s, past the gap. That
  // makes two failures, but only one message box may have been shown.
  Hit(2, 3);
  PollUntilCopied();
  ASSERT_TRUE(kvtest::WaitUntil([&] { return failed.count() == 2; })) << "tried again after the gap";
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_NE(ShownMessageBoxes()[0].text.indexOf(QString::fromStdString(missing)), -1)
      << ShownMessageBoxes()[0].text.toStdString();
  EXPECT_TRUE(doc().modified);
}

}  // namespace
}  // namespace kv
