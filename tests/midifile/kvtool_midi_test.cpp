// kvtool export and import, run as the user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// What one run of the tool left behind; an exit code of -1 means that it did not end by exiting,
// for example because a signal stopped it.
struct ToolRun {
  int exitCode = -1;
  std::string errors;
  std::string output;
};

// A note on channel 10 after `delta` ticks.
Bytes Note(std::uint32_t delta, int key, int velocity = 100) {
  Bytes out;
  WriteVarLen(out, delta);
  // The status byte is written for every note, so notes can be joined in any order without relying
  // on running status.
  out.insert(out.end(), {0x99, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
  return out;
}

// Gives each test a temporary folder with a small project and a small MIDI file, and runs the
// built tool on them through the shell. googletest makes a new fixture for each test, so files
// written by one test are not seen by the next.
class KvtoolMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto doc = std::make_unique<Document>();
    ASSERT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
    doc->patternCount = 2;
    doc->nextPatternNumber = 3;
    // Imports lay notes out at 16 divisions per beat, so this project with 4 is the one that an
    // import with --into refuses; the append test raises it to 16 first.
    doc->divisionsPerBeat = 4;
    doc->tempo = 120;
    // The arguments are pattern, line, step and velocity, the first three counted from 0, whereas
    // the song below holds pattern numbers counted from 1.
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
    // The deltas 0, 96 and 288 add up to the ticks 0, 96 and 384, and 384 is 4 beats of 96, the
    // start of measure 2.
    ASSERT_TRUE(WriteFileAtomically(
        midi,
        kvtest::Smf(0, 96, {kvtest::Cat({Note(0, 36), Note(96, 38, 70), Note(288, 80, 50), kvtest::kEndOfTrack})})));
  }

  // Runs the tool and waits for it, then reads its two output streams back from files in the
  // temporary folder. The arguments are pasted into the shell line unquoted, so spaces separate
  // them, and each run overwrites the stream files of the run before.
  ToolRun Run(const std::string& command, const std::string& arguments) const {
    const std::string errors = dir.File("stderr.txt");
    const std::string line =
        std::string(KVTOOL_PATH) + " " + command + " " + arguments + " >" + dir.File("stdout.txt") + " 2>" + errors;
    const int status = std::system(line.c_str());
    ToolRun run;
    // std::system answers a wait status, not an exit code, and WEXITSTATUS has a meaning only when
    // WIFEXITED holds.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    std::ifstream outFile(dir.File("stdout.txt"));
    std::stringstream outText;
    outText << outFile.rdbuf();
    run.output = outText.str();
    return run;
  }

  // Loads a project and sets its pattern count from the highest pattern index found, so a file
  // whose highest index is 1 gives 2 patterns.
  std::unique_ptr<Document> ReadBack(const std::string& path) const {
    auto doc = std::make_unique<Document>();
    const ProjectReadResult read = ReadProjectFile(path, *doc);
    // An ASSERT would not compile here, since it returns without a value from a function that has
    // to return a document.
    EXPECT_TRUE(read.ok) << path;
    doc->patternCount = read.highestPattern + 1;
    return doc;
  }

  kvtest::TempDir dir;
  std::string project;
  std::string midi;
};

// One command line tail, with the format, time base and channel that it should lead to.
struct ExportCase {
  const char* arguments;
  int format;
  int timeBase;
  int channel;
};

class KvtoolExportTest : public KvtoolMidiTest, public ::testing::WithParamInterface<ExportCase> {};

// Takes the expected bytes from the library's own encoder: the project is loaded again, the time
// base and channel of the case are set on it, and the file written by the tool has to match byte
// for byte.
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

// The first case passes no options and so pins the defaults: format 0, time base 120, channel 10.
// The others also mix the `--format=0` and `--format 1` spellings and change the order of the
// options.
INSTANTIATE_TEST_SUITE_P(Options, KvtoolExportTest,
                         ::testing::Values(ExportCase{"", 0, 120, 10}, ExportCase{"--format 1", 1, 120, 10},
                                           ExportCase{"--format=0 --timebase 72 --channel 1", 0, 72, 1},
                                           ExportCase{"--timebase 768 --format 1 --channel 16", 1, 768, 16}));

// One command that has to fail. Code 64 stands for a wrong command line and 2 for a file or its
// contents that cannot be used; `says` need only occur somewhere in the error text.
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
  // The first pair spells out its type because the bare braces after it give the compiler nothing
  // to deduce one from. Each mark is two characters long and is replaced until none is left, so
  // \"$P $D/out.mid\" becomes the project's path and a path in the folder.
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"$P", project}, {"$M", midi}, {"$D", dir.path()}})
    for (std::size_t at; (at = arguments.find(mark)) != std::string::npos;) arguments.replace(at, 2, value);
  const ToolRun run = Run(c.command, arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
  EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  // A refused command must not leave an output file; both names are checked because export and
  // import share this test.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.mid")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvp")));
}

// The last three cases have a correct command line and fail on files: a project that does not
// exist, a MIDI file in place of a project, and an output path in a folder that was never made.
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

// The file's key 80 shapes several cases. Without --map or --drop-unknown it is itself the reason
// for refusal, so the case with --into drops it in order to reach the check of the project's 4
// divisions per beat. The kit named next to --into does not exist either, yet the clash of options
// is reported first, with 64.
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
  // A beat of 96 ticks split into 16 steps makes 6 ticks a step, so the snare at tick 96 lands on
  // step 16.
  EXPECT_EQ(doc->store.Get(0, 2, 16), 70);  // its snare line 2
  EXPECT_EQ(doc->store.Get(1, 5, 0), 50);
  // The import adds patterns only; the song of the new document stays empty.
  EXPECT_EQ(doc->songVector[0], 0);
}

TEST_F(KvtoolMidiTest, MapTakesAnInstrumentNameAndDropUnknownNamesTheKeys) {
  const std::string out = dir.File("out.kvp");
  // Key 81 does not occur in the file, which shows that mapping an unused key is no error.
  ToolRun run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --map 80=snare,81=3");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBack(out)->store.Get(1, 2, 0), 50);

  run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --drop-unknown");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Dropping is not silent: the run succeeds, yet the dropped keys are still named on the error
  // stream.
  EXPECT_NE(run.errors.find("key(s) 80"), std::string::npos) << run.errors;
  // Measure 2 held only the dropped note, so it was purged.
  EXPECT_EQ(ReadBack(out)->patternCount, 1);
}

TEST_F(KvtoolMidiTest, ImportIntoAnExistingProjectAppends) {
  auto existing = ReadBack(project);
  // The fixture's project has 4 divisions per beat and would be refused, so a copy with 16 serves
  // as the target.
  existing->divisionsPerBeat = 16;
  const std::string into = dir.File("existing.kvp");
  ASSERT_TRUE(WriteProjectFile(into, *existing));
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run("import", midi + " " + out + " --from 1 --to 2 --channel 10 --into " + into + " --map 80=9");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  // The 2 existing patterns keep the indexes 0 and 1, and the 2 imported measures follow as 2 and
  // 3.
  EXPECT_EQ(doc->patternCount, 4);
  EXPECT_EQ(doc->store.Get(0, 0, 0), 100);  // the existing patterns stay
  EXPECT_EQ(doc->store.Get(1, 6, 15), 60);
  EXPECT_EQ(doc->store.Get(2, 0, 0), 100);
  EXPECT_EQ(doc->store.Get(3, 9, 0), 50);
  // The song still plays what it did before; the appended patterns are not put into it.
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
  // The note-on has its key but no velocity, and the track ends there.
  ASSERT_TRUE(WriteFileAtomically(bad, kvtest::Smf(0, 96, {{0x00, 0x99, 0x24}})));
  const ToolRun run = Run("import", bad + " " + dir.File("out.kvp") + " --from 1 --to 1 --channel 10");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("bad.mid: track 1"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvp")));
}

TEST_F(KvtoolMidiTest, DumpListsEveryEventWithItsTrackTickKindAndBytes) {
  // Running status after a meta event, a sysex, a padded length, and a second track.
  const std::string file = dir.File("two.mid");
  // In track 1 the bytes 60 26 46 are a delta of 96 and a note without a status byte, which takes
  // 99 from the note before the meta event. The sysex length 80 02 is a padded 2. In track 2 the
  // delta 83 00 is 3 * 128 = 384, and 10 adds 16 for tick 400.
  ASSERT_TRUE(WriteFileAtomically(
      file, kvtest::Smf(1, 96,
                        {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x01, 0x01,
                          'x',  0x60, 0x26, 0x46, 0x00, 0xF0, 0x80, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
                         {0x83, 0x00, 0xC9, 0x05, 0x10, 0xE9, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00}})));
  const ToolRun text = Run("dump", file);
  ASSERT_EQ(text.exitCode, 0) << text.errors;
  // The dump shows events in full form, not as stored: the running status 99 is written out and
  // the padded length 80 02 appears as 02.
  EXPECT_EQ(text.output,
            "MThd\tformat 1\ttracks 2\tdivision 96\n"
            "1\t0\tmeta\tff 51 03 07 a1 20\n"
            "1\t0\tnote-on\t99 24 64\n"
            "1\t0\tmeta\tff 01 01 78\n"
            "1\t96\tnote-on\t99 26 46\n"
            "1\t96\tsysex\tf0 02 7e f7\n"
            "1\t96\tmeta\tff 2f 00\n"
            "2\t384\tprogram-change\tc9 05\n"
            "2\t400\tpitch-bend\te9 00 40\n"
            "2\t400\tmeta\tff 2f 00\n");
  EXPECT_EQ(text.errors, "");
  const ToolRun json = Run("dump", file + " --json");
  ASSERT_EQ(json.exitCode, 0) << json.errors;
  EXPECT_NE(json.output.find("\"division\": 96"), std::string::npos) << json.output;
  EXPECT_NE(json.output.find("{\"track\": 2, \"tick\": 400, \"kind\": \"pitch-bend\", \"bytes\": \"e9 00 40\"}"),
            std::string::npos)
      << json.output;
}

TEST_F(KvtoolMidiTest, DumpOfADamagedFilePrintsWhatItReadThenTheTrackAndByte) {
  const std::string file = dir.File("cut.mid");
  // The second event's data bytes are missing: the track ends inside it, at byte 26.
  ASSERT_TRUE(WriteFileAtomically(file, kvtest::Smf(0, 96, {{0x00, 0x99, 0x24, 0x64, 0x10, 0x99}})));
  const ToolRun run = Run("dump", file);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "MThd\tformat 0\ttracks 1\tdivision 96\n1\t0\tnote-on\t99 24 64\n");
  // The file header takes 14 bytes and the track header 8, so track data starts at offset 22. The
  // first event fills 22 to 25, which makes 26 the offset where the broken second event begins.
  EXPECT_NE(run.errors.find("cut.mid: track 1, byte 26: an event runs past the end of its track"), std::string::npos)
      << run.errors;
}

TEST_F(KvtoolMidiTest, DumpWritesAnEventLongerThanItsOutputBlockWhole) {
  // A sysex of 400000 bytes is 1.2 MB of hex, more than one block of the output: it goes out in
  // parts, and the note after it follows on its own line.
  Bytes payload(400000);
  // Values stay below 128, as sysex data must, and repeat only after 128 bytes, so a part that is
  // lost or shifted by less than that changes the text.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 % 128);
  Bytes track = {0x00, 0xF0};
  WriteVarLen(track, static_cast<std::uint32_t>(payload.size()));
  track.insert(track.end(), payload.begin(), payload.end());
  track.insert(track.end(), {0x05, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x2F, 0x00});
  const std::string file = dir.File("long.mid");
  ASSERT_TRUE(WriteFileAtomically(file, kvtest::Smf(0, 96, {track})));
  std::string hex = "f0 98 b5 00";  // 400000 as a variable-length number
  // Room for a space, two hex digits and the closing null.
  char byte[4];
  for (const std::uint8_t b : payload) {
    std::snprintf(byte, sizeof byte, " %02x", b);
    hex += byte;
  }
  const ToolRun text = Run("dump", file);
  ASSERT_EQ(text.exitCode, 0) << text.errors;
  // The strings are compared inside EXPECT_TRUE so that a failure reports a size instead of
  // printing more than a megabyte of hex.
  EXPECT_TRUE(text.output == "MThd\tformat 0\ttracks 1\tdivision 96\n1\t0\tsysex\t" + hex +
                                 "\n1\t5\tnote-on\t99 24 64\n1\t5\tmeta\tff 2f 00\n")
      << "the long event or what follows it is not whole (" << text.output.size() << " bytes)";
  const ToolRun json = Run("dump", file + " --json");
  ASSERT_EQ(json.exitCode, 0) << json.errors;
  // Searching across the end of the long entry and the start of the next proves that the closing
  // quote, comma and line break survive too.
  EXPECT_NE(json.output.find("{\"track\": 1, \"tick\": 0, \"kind\": \"sysex\", \"bytes\": \"" + hex +
                             "\"},\n    {\"track\": 1, \"tick\": 5, \"kind\": \"note-on\""),
            std::string::npos);
}

TEST_F(KvtoolMidiTest, DumpWritesEveryTickWhole) {
  // Where the digits of a tick change in number, and past what 32 bits hold.
  std::vector<std::uint64_t> ticks = {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 10001, 99999999, 100000000, 100000001};
  // One delta holds at most 268435455, so a tick above 32 bits can only be reached by adding up:
  // the sixteenth of these steps is the first to pass 4294967295.
  for (int i = 0; i < 20; ++i) ticks.push_back(ticks.back() + kMaxVarLen);
  Bytes track;
  std::string expected = "MThd\tformat 0\ttracks 1\tdivision 96\n";
  std::uint64_t previous = 0;
  for (const std::uint64_t tick : ticks) {
    // The narrowing is harmless because no two neighbouring ticks are further apart than the
    // largest delta.
    track = kvtest::Cat({track, Note(static_cast<std::uint32_t>(tick - previous), 36)});
    expected += "1\t" + std::to_string(tick) + "\tnote-on\t99 24 64\n";
    previous = tick;
  }
  // The end of track follows with a delta of 0 and so carries the tick of the last note.
  expected += "1\t" + std::to_string(previous) + "\tmeta\tff 2f 00\n";
  const std::string file = dir.File("ticks.mid");
  ASSERT_TRUE(WriteFileAtomically(file, kvtest::Smf(0, 96, {kvtest::Cat({track, kvtest::kEndOfTrack})})));
  const ToolRun run = Run("dump", file);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, expected);
}

TEST_F(KvtoolMidiTest, DumpThatCannotWriteItsOutputSaysSoAndAnswers2) {
  const std::string errors = dir.File("stderr.txt");
  // Run() sends standard output to a file, so this test builds its own line. Linux lets /dev/full
  // be opened but fails each write to it as if the disk were full.
  const int status = std::system((std::string(KVTOOL_PATH) + " dump " + midi + " >/dev/full 2>" + errors).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream file(errors);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "kvtool: cannot write to standard output\n");
}

TEST_F(KvtoolMidiTest, DumpRefusesWhatIsNoMidiFileAndBadUsage) {
  // A missing file, a file of another kind, no argument and an unknown option.
  const struct {
    std::string arguments;
    int exitCode;
    const char* says;
  } cases[] = {
      {project, 2, "song.kvp: not a Standard MIDI File (no MThd header)"},
      {dir.File("none.mid"), 2, "none.mid: the file cannot be opened"},
      {"", 64, "usage: kvtool dump FILE.mid [--json]"},
      {midi + " --xml", 64, "unknown option"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run("dump", c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.arguments << ": " << run.errors;
    // Nothing may reach standard output here, unlike a file damaged inside a track, whose header
    // and readable events are printed before the error.
    EXPECT_EQ(run.output, "") << c.arguments;
  }
}

}  // namespace
}  // namespace kv
