// The recovery files on their own: the record, the names of the pairs, which pairs count as left
// behind (the writer told by its start, so a reused process number does not count), the pairs that
// do not read, and the autosave's timing rule.
#include "document/recovery_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/autosave_schedule.h"
#include "document/project_file.h"
#include "platform/file_io.h"
#include "platform/process_identity.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> ProjectBytes(int tempo) {
  auto doc = std::make_unique<Document>();
  doc->tempo = static_cast<std::int16_t>(tempo);
  doc->patternCount = 1;
  doc->store.Set(0, 2, 5, 90);
  return EncodeProjectFile(*doc);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A process started and ended: its identity names no running process.
ProcessIdentity EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  const auto identity = RunningProcess(child);
  int status = 0;
  ::waitpid(child, &status, 0);
  return identity.value_or(ProcessIdentity{child, 1, OwnProcessIdentity().bootId});
}

// A process of another program that goes on running (until the object goes).
struct OtherProgram {
  OtherProgram() {
    pid = ::fork();
    if (pid == 0) {
      ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~OtherProgram() {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  pid_t pid;
};

TEST(RecoveryRecord, ReadsBackWhatWasWrittenWhateverThePathHolds) {
  const ProcessIdentity own = OwnProcessIdentity();
  for (const std::string path : {"", "/home/u/SONG.KVP", "/odd/a\\b\nc\rd=e [x].kvp", "/ü/ñ.kvp"}) {
    SCOPED_TRACE(path);
    const RecoveryRecord record{path, 1798000000, own};
    const auto back = DecodeRecoveryRecord(EncodeRecoveryRecord(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->projectPath, path);
    EXPECT_EQ(back->savedAt, record.savedAt);
    EXPECT_EQ(back->writer.pid, own.pid);
    EXPECT_EQ(back->writer.startTicks, own.startTicks);
    EXPECT_EQ(back->writer.bootId, own.bootId);
  }
}

TEST(RecoveryRecord, TextThatIsNoWholeRecordDoesNotRead) {
  const std::string whole = "[Recovery]\nProject=/a.kvp\nSaved=5\nProcess=7\nStarted=9\nBoot=b\n";
  ASSERT_TRUE(DecodeRecoveryRecord(whole));
  const std::string broken[] = {
      "",
      "\x01\x02garbage",
      "[Recovery]\nProject=/a.kvp\nSaved=5\nProcess=7\nStarted=9\n",             // no boot
      "[Recovery]\nProject=/a.kvp\nSaved=five\nProcess=7\nStarted=9\nBoot=b\n",  // not a number
      "[Recovery]\nProject=/a.kvp\nSaved=5\nProcess=7x\nStarted=9\nBoot=b\n",    // trailing junk
      "[Recovery]\nProject=/a\\q.kvp\nSaved=5\nProcess=7\nStarted=9\nBoot=b\n",  // unknown escape
      "[Other]\nProject=/a.kvp\nSaved=5\nProcess=7\nStarted=9\nBoot=b\n",        // another section
  };
  for (const std::string& text : broken) EXPECT_FALSE(DecodeRecoveryRecord(text)) << text;
}

TEST(ProcessIdentityTest, ThisProcessRunsAndAnEndedOneDoesNot) {
  EXPECT_TRUE(StillRuns(OwnProcessIdentity()));
  EXPECT_FALSE(StillRuns(EndedProcess()));
  ProcessIdentity otherBoot = OwnProcessIdentity();
  otherBoot.bootId = "another boot";
  EXPECT_FALSE(StillRuns(otherBoot));
}

class LeftRecoveries : public ::testing::Test {
 protected:
  // A pair in the folder as a process `writer` would leave it.
  RecoveryFiles Leave(const ProcessIdentity& writer, const std::string& project, std::int64_t savedAt,
                      int tempo = 120) {
    const RecoveryFiles files = NewRecoveryFiles(folder.path(), writer);
    EXPECT_TRUE(WriteRecoveryFiles(files, ProjectBytes(tempo), RecoveryRecord{project, savedAt, writer}));
    return files;
  }
  kvtest::TempDir folder;
};

TEST_F(LeftRecoveries, OnlyPairsWhoseWriterEndedAreLeftNewestFirst) {
  const ProcessIdentity ended = EndedProcess();
  Leave(OwnProcessIdentity(), "/running.kvp", 300);
  Leave(ended, "/older.kvp", 100);
  Leave(ended, "/newer.kvp", 200);
  const auto left = FindLeftRecoveries(folder.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].record->projectPath, "/newer.kvp");
  EXPECT_EQ(left[1].record->projectPath, "/older.kvp");
  for (const auto& l : left) EXPECT_FALSE(l.Damaged());
}

TEST_F(LeftRecoveries, ANumberTakenOverByAnotherProgramDoesNotKeepAPairFromBeingOffered) {
  OtherProgram other;
  const auto running = RunningProcess(other.pid);
  ASSERT_TRUE(running);
  // The editor that wrote this pair had the number before, and started at another moment.
  ProcessIdentity editorBefore = *running;
  editorBefore.startTicks -= 1;
  Leave(editorBefore, "/reused.kvp", 100);
  // This one names the running process exactly: it wrote the pair and is still at work.
  Leave(*running, "/live.kvp", 200);
  const auto left = FindLeftRecoveries(folder.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].record->projectPath, "/reused.kvp");
}

TEST_F(LeftRecoveries, APairThatDoesNotReadIsLeftAsDamagedAndSetAsideWhole) {
  const ProcessIdentity ended = EndedProcess();
  const RecoveryFiles badRecord = Leave(ended, "/a.kvp", 100);
  WriteText(badRecord.record, "not a record");
  const RecoveryFiles badCopy = Leave(ended, "/b.kvp", 100);
  WriteText(badCopy.project, "XX not a project");
  const RecoveryFiles noCopy = Leave(ended, "/c.kvp", 100);
  fs::remove(noCopy.project);
  Leave(ended, "/good.kvp", 100);

  const auto left = FindLeftRecoveries(folder.path());
  ASSERT_EQ(left.size(), 4u);
  int damaged = 0;
  for (const auto& l : left) damaged += l.Damaged();
  EXPECT_EQ(damaged, 3);
  EXPECT_TRUE(left[0].Damaged()) << "the damaged ones come first: they tell no time";
  EXPECT_FALSE(left[3].Damaged());

  const auto before = ReadFileBytes(badCopy.project, 1000);
  const auto aside = SetRecoveryFilesAside(badCopy);
  ASSERT_TRUE(aside);
  EXPECT_FALSE(fs::exists(badCopy.project));
  EXPECT_FALSE(fs::exists(badCopy.record));
  EXPECT_EQ(fs::path(aside->project).parent_path(), fs::path(DamagedRecoveryFolder(folder.path())));
  EXPECT_EQ(ReadFileBytes(aside->project, 1000), before) << "set aside, not changed";
  EXPECT_TRUE(fs::exists(aside->record));
  // A second pair of the same name goes beside the first, which stays.
  const RecoveryFiles again = Leave(ended, "/b.kvp", 100);
  const auto aside2 = SetRecoveryFilesAside(again);
  ASSERT_TRUE(aside2);
  EXPECT_NE(aside2->project, aside->project);
  EXPECT_TRUE(fs::exists(aside->project));
  EXPECT_EQ(FindLeftRecoveries(folder.path()).size(), 3u) << "a pair set aside is not offered again";
}

TEST_F(LeftRecoveries, APairKeepsItsNameFromALaterProcessOfTheSameNumber) {
  const ProcessIdentity own = OwnProcessIdentity();
  const RecoveryFiles first = Leave(own, "", 100);
  const RecoveryFiles second = NewRecoveryFiles(folder.path(), own);
  EXPECT_NE(first.project, second.project);
  EXPECT_NE(first.record, second.record);
  EXPECT_TRUE(RemoveRecoveryFiles(first));
  EXPECT_FALSE(fs::exists(first.project));
  EXPECT_FALSE(fs::exists(first.record));
}

TEST(AutosaveScheduleTest, TheFirstChangeIsCopiedSoonAndTheNextNotBeforeTheGap) {
  using Clock = AutosaveSchedule::Clock;
  AutosaveSchedule schedule(AutosaveSchedule::Timing{1s, 30s});
  const Clock::time_point t0{};
  EXPECT_FALSE(schedule.Due(t0 + 1h)) << "nothing changed, nothing due";
  schedule.NoteChange(t0);
  schedule.NoteChange(t0 + 900ms);  // the same burst: the first change counts
  struct Case {
    Clock::duration at;
    bool due;
  };
  for (const Case c : {Case{0s, false}, Case{999ms, false}, Case{1s, true}, Case{2s, true}})
    EXPECT_EQ(schedule.Due(t0 + c.at), c.due) << std::chrono::duration_cast<std::chrono::milliseconds>(c.at).count();
  schedule.NoteWritten(t0 + 1s);
  EXPECT_FALSE(schedule.Due(t0 + 2s));
  // Edits go on: the next copy waits for the gap after the last one, however long ago they began.
  schedule.NoteChange(t0 + 5s);
  for (const Case c : {Case{6s, false}, Case{30s, false}, Case{30999ms, false}, Case{31s, true}})
    EXPECT_EQ(schedule.Due(t0 + c.at), c.due) << std::chrono::duration_cast<std::chrono::milliseconds>(c.at).count();
  schedule.NoteWritten(t0 + 31s);
  // After a quiet spell longer than the gap, a change is copied as soon as it settles.
  schedule.NoteChange(t0 + 100s);
  EXPECT_FALSE(schedule.Due(t0 + 100500ms));
  EXPECT_TRUE(schedule.Due(t0 + 101s));
  // Saved meanwhile: nothing is waiting any more.
  schedule.NoteNothingPending();
  EXPECT_FALSE(schedule.Due(t0 + 200s));
}

}  // namespace
}  // namespace kv
