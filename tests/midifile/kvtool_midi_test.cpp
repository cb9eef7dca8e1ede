// kvtool export and import, run as the user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "document/project_file.h"
#include "kit/kit_file.h"
#include "midifile/midi_export.h"
#include "midifile/smf_writer.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using kvtest::Bytes;

struct ToolRun {
  int exitCode = -1;
  std::string errors;
};

// A note on channel 10 after `delta` ticks.
Bytes Note(std::uint32_t delta, int key, int velocity = 100) {
  Bytes out;
  WriteVarLen(out, delta);
  out.insert(out.end(), {0x99, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
  return out;
}

class KvtoolMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto doc = std::make_unique<Document>();
    ASSERT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
    doc->patternCount = 2;
    doc->nextPatternNumber = 3;
    doc->divisionsPerBeat = 4;
    doc->tempo = 120;
    doc->store.Set(0, 0, 0, 100);
    doc->store.Set(0, 2, 4, 90);
    doc->store.Set(1, 6, 15, 60);
    doc->songVector[0] = 1;
    doc->songVector[1] = 2;
    doc->songVector[2] = 1;
    project = dir.File("song.kvp");
    ASSERT_TRUE(WriteProjectFile(project, *doc));

    // Division 96, 4 beats: measure 1 holds a kick (36) at 0 and a snare (38) on the second beat,
    // measure 2 a key that the standard kit lacks (80) on its first step.
    midi = dir.File("drums.mid");
    ASSERT_TRUE(WriteFileAtomically(
        midi,
        kvtest::Smf(0, 96, {kvtest::Cat({Note(0, 36), Note(96, 38, 70), Note(288, 80, 50), kvtest::kEndOfTrack})})));
  }

  ToolRun Run(const std::string& command, const std::string& arguments) const {
    const std::string errors = dir.File("stderr.txt");
    const std::string line = std::string(KVTOOL_PATH) + " " + command + " " + arguments + " 2>" + errors;
    const int status = std::system(line.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    return run;
  }

  std::unique_ptr<Document> ReadBack(const std::string& path) const {
    auto doc = std::make_unique<Document>();
    const ProjectReadResult read = ReadProjectFile(path, *doc);
    EXPECT_TRUE(read.ok) << path;
    doc->patternCount = read.highestPattern + 1;
    return doc;
  }

  kvtest::TempDir dir;
  std::string project;
  std::string midi;
};

struct ExportCase {
  const char* arguments;
  int format;
  int timeBase;
  int channel;
};

class KvtoolExportTest : public KvtoolMidiTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(KvtoolExportTest, WritesTheSameBytesAsTheProgram) {
  const auto& c = GetParam();
  const std::string out = dir.File("out.mid");
  const ToolRun run = Run("export", project + " " + out + " " + c.arguments);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  auto doc = ReadBack(project);
  doc->ticksPerBeat = static_cast<std::int16_t>(c.timeBase);
  doc->midiChannel = static_cast<std::int16_t>(c.channel);
  EXPECT_EQ(ReadFileBytes(out, 1 << 20), c.format == 0 ? EncodeFormat0Song(*doc) : EncodeFormat1Song(*doc));
}

INSTANTIATE_TEST_SUITE_P(Options, KvtoolExportTest,
                         ::testing::Values(ExportCase{"", 0, 120, 10}, ExportCase{"--format 1", 1, 120, 10},
                                           ExportCase{"--format=0 --timebase 72 --channel 1", 0, 72, 1},
                                           ExportCase{"--timebase 768 --format 1 --channel 16", 1, 768, 16}));

struct ErrorCase {
  const char* command;
  const char* arguments;  // $P the project, $M the MIDI file, $D the temporary folder
  int exitCode;
  const char* says;
};

class KvtoolErrorTest : public KvtoolMidiTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(KvtoolErrorTest, ClearMessageAndExitCode) {
  const auto& c = GetParam();
  std::string arguments = c.arguments;
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"$P", project}, {"$M", midi}, {"$D", dir.path()}})
    for (std::size_t at; (at = arguments.find(mark)) != std::string::npos;) arguments.replace(at, 2, value);
  const ToolRun run = Run(c.command, arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
  EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mid")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvp")));
}

INSTANTIATE_TEST_SUITE_P(
    Export, KvtoolErrorTest,
    ::testing::Values(ErrorCase{"export", "$P", 64, "missing argument"},
                      ErrorCase{"export", "$P $D/out.mid --format 2", 64, "--format must be 0 or 1"},
                      ErrorCase{"export", "$P $D/out.mid --timebase 100", 64, "--timebase must be one of 48, 72"},
                      ErrorCase{"export", "$P $D/out.mid --channel 17", 64, "--channel must be 1 to 16"},
                      ErrorCase{"export", "$P $D/out.mid --speed 3", 64, "unknown option"},
                      ErrorCase{"export", "$D/none.kvp $D/out.mid", 2, "none.kvp"},
                      ErrorCase{"export", "$M $D/out.mid", 2, "drums.mid"},
                      ErrorCase{"export", "$P $D/missing/out.mid", 2, "cannot be written"}));

INSTANTIATE_TEST_SUITE_P(
    Import, KvtoolErrorTest,
    ::testing::Values(
        ErrorCase{"import", "$M $D/out.kvp --to 2 --channel 10", 64, "--from is required"},
        ErrorCase{"import", "$M $D/out.kvp --from 0 --to 2 --channel 10", 64, "--from must be 1 to 999"},
        ErrorCase{"import", "$M $D/out.kvp --from 3 --to 2 --channel 10", 64, "at least 1 pattern"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 0", 64, "--channel must be 1 to 16"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --into $P --kit $D/k.kbr", 64,
                  "--kit is for a new document"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --map 80", 64, "--map takes KEY=LINE"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --map 80=Gong", 64,
                  "neither a line 0 to 24 nor an instrument"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --map 200=1", 64, "MIDI key 0 to 127"},
        ErrorCase{"import", "$D/none.mid $D/out.kvp --from 1 --to 2 --channel 10", 2, "FILE NOT FOUND!"},
        ErrorCase{"import", "$P $D/out.kvp --from 1 --to 2 --channel 10", 2,
                  "song.kvp: not a Standard MIDI File (no MThd header)"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 200 --channel 10", 2, "You have only 99 free Patterns!"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10", 2, "key(s) 80 are not in the kit"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --into $P --drop-unknown", 2,
                  "maximum division/beat (16)"},
        ErrorCase{"import", "$M $D/out.kvp --from 1 --to 2 --channel 10 --kit $D/none.kbr", 2,
                  "none.kbr: cannot be opened"}));

TEST_F(KvtoolMidiTest, ImportIntoANewDocumentAsksNothingAndWritesTheProject) {
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --map 80=5");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  EXPECT_EQ(doc->divisionsPerBeat, 16);
  EXPECT_EQ(doc->patternCount, 2);
  EXPECT_EQ(doc->store.Get(0, 0, 0), 100);  // the standard kit's kick is line 0
  EXPECT_EQ(doc->store.Get(0, 2, 16), 70);  // its snare line 2
  EXPECT_EQ(doc->store.Get(1, 5, 0), 50);
  EXPECT_EQ(doc->songVector[0], 0);
}

TEST_F(KvtoolMidiTest, MapTakesAnInstrumentNameAndDropUnknownNamesTheKeys) {
  const std::string out = dir.File("out.kvp");
  ToolRun run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --map 80=snare,81=3");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBack(out)->store.Get(1, 2, 0), 50);

  run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --drop-unknown");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("key(s) 80"), std::string::npos) << run.errors;
  // Measure 2 held only the dropped note, so it was purged.
  EXPECT_EQ(ReadBack(out)->patternCount, 1);
}

TEST_F(KvtoolMidiTest, ImportIntoAnExistingProjectAppends) {
  auto existing = ReadBack(project);
  existing->divisionsPerBeat = 16;
  const std::string into = dir.File("existing.kvp");
  ASSERT_TRUE(WriteProjectFile(into, *existing));
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --into " + into + " --map 80=9");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  EXPECT_EQ(doc->patternCount, 4);
  EXPECT_EQ(doc->store.Get(0, 0, 0), 100);  // the existing patterns stay
  EXPECT_EQ(doc->store.Get(1, 6, 15), 60);
  EXPECT_EQ(doc->store.Get(2, 0, 0), 100);
  EXPECT_EQ(doc->store.Get(3, 9, 0), 50);
  EXPECT_EQ(doc->songVector[1], 2);
}

TEST_F(KvtoolMidiTest, KitOptionGivesTheNewDocumentsKit) {
  DrumKit kit;
  ASSERT_TRUE(ReadKitFile(StandardKitPath(), kit));
  kit.SetKey(7, 80);
  const std::string kitPath = dir.File("mine.kbr");
  ASSERT_TRUE(WriteKitFile(kitPath, kit));
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run("import", midi + " " + out + " --from 2 --to 2 --channel 10 --kit " + kitPath);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  EXPECT_EQ(doc->patternCount, 1);
  EXPECT_EQ(doc->store.Get(0, 7, 0), 50);
}

TEST_F(KvtoolMidiTest, DamagedFileIsNamedWithItsProblem) {
  const std::string bad = dir.File("bad.mid");
  ASSERT_TRUE(WriteFileAtomically(bad, kvtest::Smf(0, 96, {{0x00, 0x99, 0x24}})));
  const ToolRun run = Run("import", bad + " " + dir.File("out.kvp") + " --from 1 --to 1 --channel 10");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("bad.mid: track 1"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvp")));
}

}  // namespace
}  // namespace kv
