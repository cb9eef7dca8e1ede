// A save cut short at any point never destroys the file it replaces: every writer of the program
// is stopped at every byte of a small document, and a process saving a large project is killed
// again and again. The old file must always be whole, the new one whole or absent, and nothing
// else may be left in the folder except what a killed process could not remove.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/project_file.h"
#include "kit/kit_conversion.h"
#include "kit/kit_file.h"
#include "midifile/midi_export.h"
#include "platform/file_io.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Contents(const std::string& path) {
  auto bytes = ReadFileBytes(path, 1 << 24);
  return bytes ? *bytes : Bytes{};
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A small document: one pattern with a few hits and a title, a short song.
std::unique_ptr<Document> SmallDocument(std::uint8_t loudness, const char* title, std::int16_t kickKey) {
  auto doc = std::make_unique<Document>();
  doc->SetKitName("ROCK.KBR");
  doc->kit.SetName(0, "Kick");
  doc->kit.SetKey(0, kickKey);
  doc->kit.SetName(1, "Snare");
  doc->kit.SetKey(1, 38);
  RebuildKeyMap(*doc);
  doc->store.Set(0, 0, 0, loudness);
  doc->store.Set(0, 1, 8, loudness);
  doc->store.Set(0, 0, 16, 90);
  doc->SetTitle(0, title);
  doc->songVector[0] = 1;
  doc->songVector[1] = 1;
  doc->patternCount = 1;
  doc->nextPatternNumber = 2;
  return doc;
}

ConversionState Conversion(const char* description, int to) {
  ConversionState state;
  SetConversionDescription(state, description);
  BeginConversion(state);
  MapConversionLine(state, 0, to);
  return state;
}

// One writer of the program: `save(path, false)` writes the old version of its file,
// `save(path, true)` the new one (which may depend on the old, as a settings file does).
struct Writer {
  const char* name;
  const char* fileName;
  std::function<bool(const std::string& path, bool replacement)> save;
};

void PrintTo(const Writer& w, std::ostream* os) {
  *os << w.name;
}

std::vector<Writer> Writers() {
  static const auto oldDoc = SmallDocument(100, "Verse", 36);
  static const auto newDoc = SmallDocument(60, "Chorus", 35);
  static const ConversionState oldMap = Conversion("Rock to jazz", 3);
  static const ConversionState newMap = Conversion("Rock to latin", 7);
  return {
      {"WriteProjectFile", "SONG.KVP",
       [](const std::string& path, bool replacement) {
         return WriteProjectFile(path, replacement ? *newDoc : *oldDoc);
       }},
      {"WriteKitFile", "ROCK.KBR",
       [](const std::string& path, bool replacement) {
         return WriteKitFile(path, (replacement ? newDoc : oldDoc)->kit);
       }},
      {"SaveConversionFile", "ROCK.CNV",
       [](const std::string& path, bool replacement) {
         return SaveConversionFile(replacement ? newMap : oldMap, path);
       }},
      {"WriteProfileString", "KVPRO.INI",
       [](const std::string& path, bool replacement) {
         if (replacement) return WriteProfileString("Drum Kit", "Name", "JAZZ.KBR", path);
         return WriteProfileString("Midi Settings", "Output", "Virtual out", path) &&
                WriteProfileString("Drum Kit", "Default", "/home/user/kits/ROCK.KBR", path) &&
                WriteProfileString("Drum Kit", "Name", "ROCK.KBR", path);
       }},
      {"WriteMidiFile", "SONG.MID",
       [](const std::string& path, bool replacement) {
         return WriteMidiFile(replacement ? *newDoc : *oldDoc, path, replacement ? 1 : 0) == ExportStatus::kOk;
       }},
  };
}

class InjectedWriteFailure : public ::testing::TestWithParam<Writer> {
 protected:
  void TearDown() override { SetWriteFailureAfterBytesForTesting(std::nullopt); }
};

TEST_P(InjectedWriteFailure, EveryByteOffsetLeavesTheOldFileWhole) {
  const Writer& w = GetParam();
  kvtest::TempDir dir;
  kvtest::TempDir reference;
  const std::string path = dir.File(w.fileName);
  ASSERT_TRUE(w.save(path, false));
  const Bytes old = Contents(path);
  ASSERT_FALSE(old.empty());

  // What the replacement writes when nothing goes wrong.
  const std::string expectedPath = reference.File(w.fileName);
  CopyFile(path, expectedPath);
  ASSERT_TRUE(w.save(expectedPath, true));
  const Bytes replacement = Contents(expectedPath);
  ASSERT_NE(replacement, old) << "the two versions must differ for the test to see which one is there";

  for (std::size_t k = 0; k < replacement.size(); ++k) {
    SetWriteFailureAfterBytesForTesting(k);
    EXPECT_FALSE(w.save(path, true)) << "a write cut after " << k << " bytes reported success";
    ASSERT_EQ(Contents(path), old) << "the old file changed by a write cut after " << k << " bytes";
    ASSERT_EQ(FolderEntries(dir.path()), std::vector<std::string>{w.fileName}) << "left behind after " << k;
  }
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  ASSERT_TRUE(w.save(path, true));
  EXPECT_EQ(Contents(path), replacement);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{w.fileName});
}

TEST_P(InjectedWriteFailure, EveryByteOffsetOfAFirstSaveLeavesNoFile) {
  const Writer& w = GetParam();
  kvtest::TempDir reference;
  ASSERT_TRUE(w.save(reference.File(w.fileName), true));
  const std::size_t size = Contents(reference.File(w.fileName)).size();

  kvtest::TempDir dir;
  const std::string path = dir.File(w.fileName);
  for (std::size_t k = 0; k < size; ++k) {
    SetWriteFailureAfterBytesForTesting(k);
    EXPECT_FALSE(w.save(path, true)) << k;
    ASSERT_TRUE(FolderEntries(dir.path()).empty()) << "a first save cut after " << k << " bytes left a file";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, InjectedWriteFailure, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// The settings reader takes the first megabyte of a file; a write that rewrote only that much would
// cut off the rest, so a larger file is refused and left as it is.
TEST(SettingsFileWrite, AFileLargerThanTheReaderTakesIsLeftWhole) {
  kvtest::TempDir dir;
  const std::string path = dir.File("KVPRO.INI");
  std::string text = "[Drum Kit]\nName=ROCK.KBR\n";
  while (text.size() < (1u << 20)) text += "; a long comment line that someone's tool kept adding to the file\n";
  text += "[Midi Settings]\nOutput=Virtual out\n";
  ASSERT_TRUE(WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));

  EXPECT_FALSE(WriteProfileString("Drum Kit", "Name", "JAZZ.KBR", path));
  const Bytes now = Contents(path);
  EXPECT_TRUE(now == Bytes(text.begin(), text.end())) << "the file is now " << now.size() << " bytes";
  EXPECT_EQ(GetProfileString("Drum Kit", "Name", "", path), "ROCK.KBR");
}

// Every step of every pattern filled: about 640 kB, so a kill often lands inside the write.
std::unique_ptr<Document> LargeDocument(std::uint8_t loudness, const char* title) {
  auto doc = std::make_unique<Document>();
  for (int p = 0; p < kMaxPatterns; ++p) {
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) doc->store.Set(p, line, step, loudness);
    doc->SetTitle(p, title);
  }
  doc->patternCount = kMaxPatterns;
  doc->nextPatternNumber = kMaxPatterns + 1;
  return doc;
}

bool IsTemporary(const std::string& name) {
  return name.rfind(".~", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
}

struct KillRun {
  int kills = 0;
  int insideWrite = 0;  // kills that left a temporary file: the process died between open and rename
};

// Starts a process that saves `first` and `second` by turns and kills it after `delayMicros(i)`,
// `kills` times; with `waitForFirstSave` the clock starts once its first save is complete. After
// each kill the file must be one of `allowed` (or, with `mayBeAbsent`, missing). The process saves
// bytes encoded before it starts, as WriteProjectFile writes them: encoding touches no file, and in
// a sanitizer build it takes most of a save, so kills would seldom land inside the write itself.
KillRun KillSaves(const std::string& dir, const std::string& path, const Bytes& first, const Bytes& second,
                  bool waitForFirstSave, int kills, const std::function<int(int)>& delayMicros,
                  const std::vector<Bytes>& allowed, bool mayBeAbsent) {
  KillRun run;
  for (int i = 0; i < kills; ++i) {
    int ready[2];
    if (::pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      for (unsigned n = 0;; ++n) {
        if (!WriteFileAtomically(path, n % 2 == 0 ? first : second)) ::_exit(3);
        if (n == 0) {
          const char byte = 1;
          if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
        }
      }
    }
    ::close(ready[1]);
    if (child < 0) {
      ::close(ready[0]);
      ADD_FAILURE() << "fork";
      return run;
    }
    if (waitForFirstSave) {
      char byte = 0;
      if (::read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the saving process ended before its first save";
    }
    const int delay = delayMicros(i);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving process failed on its own";
    ++run.kills;

    bool temporaryLeft = false;
    for (const std::string& name : FolderEntries(dir)) {
      if (IsTemporary(name)) {
        temporaryLeft = true;
        fs::remove(fs::path(dir) / name);
      } else {
        EXPECT_EQ(name, FileNameOf(path)) << "a save left an unexpected file";
      }
    }
    if (temporaryLeft) ++run.insideWrite;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      EXPECT_TRUE(mayBeAbsent) << "kill " << i << " removed the saved file";
      continue;
    }
    const Bytes now = Contents(path);
    bool whole = false;
    for (const Bytes& a : allowed) whole = whole || now == a;
    EXPECT_TRUE(whole) << "kill " << i << " after " << delay << " us left a file of " << now.size()
                       << " bytes that is neither version";
    if (!whole) break;
  }
  return run;
}

TEST(KilledSave, TheFileIsAlwaysOneWholeVersion) {
  const auto a = LargeDocument(100, "Version A");
  const auto b = LargeDocument(50, "Version B");
  const Bytes bytesA = EncodeProjectFile(*a);
  const Bytes bytesB = EncodeProjectFile(*b);
  ASSERT_GT(bytesA.size(), 600000u);

  kvtest::TempDir dir;
  const std::string path = dir.File("BIG.KVP");
  ASSERT_TRUE(WriteProjectFile(path, *a));
  ASSERT_EQ(Contents(path), bytesA);
  // How long one write takes here, to spread the kills over it.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteFileAtomically(path, bytesA));
  const int saveMicros = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
  fs::remove(path);

  std::minstd_rand random(20240611);
  const auto spread = [&](int) { return static_cast<int>(random() % static_cast<unsigned>(saveMicros * 3 + 1)); };

  // A first save killed at any moment: no file, or the whole file.
  const KillRun first = KillSaves(dir.path(), path, bytesA, bytesA, false, 15, spread, {bytesA}, true);
  fs::remove(path);
  ASSERT_TRUE(WriteProjectFile(path, *a));

  // Saves over an old file, killed again and again: always one whole version. Kills go on until
  // enough of them have landed inside a write, so the test cannot pass without testing anything.
  KillRun over;
  for (int round = 0; round < 20 && over.insideWrite < 10; ++round) {
    const KillRun r = KillSaves(dir.path(), path, bytesB, bytesA, true, 10, spread, {bytesA, bytesB}, false);
    over.kills += r.kills;
    over.insideWrite += r.insideWrite;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("one write: %d us; first save: %d kills, %d inside the write; over an old file: %d kills, %d inside\n",
              saveMicros, first.kills, first.insideWrite, over.kills, over.insideWrite);
  EXPECT_GE(over.insideWrite, 10) << "too few kills landed inside a write to show anything";
  // After all that, saving works as before.
  ASSERT_TRUE(WriteProjectFile(path, *b));
  EXPECT_EQ(Contents(path), bytesB);
}

}  // namespace
}  // namespace kv
