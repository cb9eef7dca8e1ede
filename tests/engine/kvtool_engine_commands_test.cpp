// kvtool devices, play and render as a user runs them: output, exit codes, the files written.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "document/project_file.h"
#include "engine/audio_file.h"
#include "engine/sound_font.h"
#include "engine/wav_file.h"
#include "platform/file_io.h"
#include "tests/engine/listening_socket.h"
#include "tests/support/temp_dir.h"

namespace {

struct ToolRun {
  // -1 when the pipe could not be opened or the command did not exit normally, so it matches none
  // of the codes the tests expect.
  int exitCode;
  std::string out;  // stdout and stderr together, or stdout alone
};

enum class Streams { Both, StdoutOnly };

// Runs the tool through the shell and waits for it to end. The environment text goes in front of
// the path, so it may hold assignments or a whole env command, and the arguments may carry shell
// quotes, as in --output "Loopback Out".
ToolRun Kvtool(const std::string& arguments, const std::string& environment = "", Streams streams = Streams::Both) {
  const std::string command =
      environment + " " + KVTOOL_PATH + " " + arguments + (streams == Streams::Both ? " 2>&1" : " 2>/dev/null");
  ToolRun r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  // A line longer than the buffer comes in several pieces, which are joined again in out. Reading
  // to the end of the output before pclose keeps the tool from blocking on a full pipe.
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class KvtoolEngine : public ::testing::Test {
 protected:
  // Writes a song of two different one-measure patterns. At 240 BPM a beat lasts 0.25 s, so a
  // measure of four beats lasts one second and has 16 steps at 4 divisions. The songVector entries
  // count patterns from 1: entry 1 is the pattern stored at index 0, entry 2 the one at index 1.
  void SetUp() override {
    kv::Document doc;
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
    doc.tempo = 240;
    doc.divisionsPerBeat = 4;
    for (int c = 0; c < 16; c += 4) doc.store.Set(0, 0, c, 100);
    doc.store.Set(1, 3, 0, 90);
    doc.songVector[0] = 1;
    doc.songVector[1] = 2;
    doc.patternCount = 2;
    ASSERT_TRUE(kv::WriteProjectFile(project, doc));
  }
  // Must stay declared before project, whose initializer calls dir.File: members are initialized
  // in the order of declaration.
  kvtest::TempDir dir;
  std::string project = dir.File("beat.kvp");
};

TEST_F(KvtoolEngine, DevicesListsTheSynthesizerFirstAndTheLoopbacksWhenEnabled) {
  const ToolRun r = Kvtool("devices", "KVPRO_VIRTUAL_MIDI=1");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // rfind with position 0 matches only at the start of the text, so these two lines must come
  // first, while other devices may follow them.
  EXPECT_EQ(r.out.rfind("out\tBuilt-in Synthesizer\nout\tLoopback Out\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("in\tLoopback In\n"), std::string::npos) << r.out;
}

TEST_F(KvtoolEngine, RenderWritesSixteenBitStereoAtTheTickGrid) {
  if (!std::filesystem::exists(kv::kSmallGmSoundFont))
    GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
  const std::string wav = dir.File("out.wav");
  const ToolRun r = Kvtool("render " + project + " " + wav + " --song");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Two measures of 4 beats at 4 divisions are 2 * 4 * 4 = 32 ticks.
  EXPECT_NE(r.out.find("32 ticks"), std::string::npos) << r.out;
  const auto bytes = kv::ReadFileBytes(wav, 64 << 20);
  ASSERT_TRUE(bytes);
  int rate = 0, channels = 0;
  std::vector<std::int16_t> samples;
  ASSERT_TRUE(kv::DecodeWav16(*bytes, rate, channels, samples));
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  // The samples of both channels are interleaved, so half their number is the length in frames.
  // Two seconds need at least 88200; sound that goes on after the last tick is accepted.
  EXPECT_GE(samples.size() / 2, 44100u * 2) << "two measures at 240 BPM last two seconds";
}

TEST_F(KvtoolEngine, RenderWritesTheFileTypeOfTheOutputName) {
  if (!std::filesystem::exists(kv::kSmallGmSoundFont))
    GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
  struct Case {
    const char* name;
    int container;
  };
  // Length of the first file decoded, the WAV, against which the FLAC and Ogg files are compared;
  // 0 means not set yet.
  std::size_t frames = 0;
  // The upper-case OUT.FLAC checks that the case of the extension does not matter.
  for (const Case c :
       {Case{"out.wav", SF_FORMAT_WAV}, Case{"OUT.FLAC", SF_FORMAT_FLAC}, Case{"out.ogg", SF_FORMAT_OGG}}) {
    SCOPED_TRACE(c.name);
    const ToolRun r = Kvtool("render " + project + " " + dir.File(c.name) + " --song");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto bytes = kv::ReadFileBytes(dir.File(c.name), 64 << 20);
    ASSERT_TRUE(bytes);
    kv::DecodedAudio audio;
    ASSERT_TRUE(kv::DecodeAudio(*bytes, audio));
    // The format also carries the sample encoding; the mask leaves the container type alone.
    EXPECT_EQ(audio.format & SF_FORMAT_TYPEMASK, c.container);
    EXPECT_EQ(audio.sampleRate, 44100);
    ASSERT_EQ(audio.channels, 2);
    if (frames == 0) frames = audio.samples.size() / 2;
    EXPECT_EQ(audio.samples.size() / 2, frames) << "the same song, the same length";
  }
}

TEST_F(KvtoolEngine, PlayUsesTheDeviceNamedAndEndsWithTheSong) {
  // No --seconds here: the tool has to end by itself after the last measure, otherwise Kvtool
  // would go on waiting for it.
  const ToolRun r = Kvtool("play " + project + " --song --output \"Loopback Out\"", "KVPRO_VIRTUAL_MIDI=1");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const ToolRun timed =
      Kvtool("play " + project + " --pattern 2 --seconds 1 --output \"Loopback Out\"", "KVPRO_VIRTUAL_MIDI=1");
  EXPECT_EQ(timed.exitCode, 0) << timed.out;
  // With clock out, armed to follow an input that sends no clock until --seconds end, and following
  // the JACK transport where no JACK server runs (it plays on its own then).
  for (const char* options :
       {" --clock-out", " --follow-clock --input \"Loopback In\"", " --jack-transport --timebase"}) {
    const ToolRun clocked = Kvtool("play " + project + " --pattern 2 --seconds 1 --output \"Loopback Out\"" + options,
                                   "KVPRO_VIRTUAL_MIDI=1");
    EXPECT_EQ(clocked.exitCode, 0) << options << "\n" << clocked.out;
  }
}

TEST_F(KvtoolEngine, ErrorsNameTheFileOrDeviceAndUseTheExitCodes) {
  // Exit code 64 stands for a command line that is wrong in itself, such as a missing argument, a
  // value out of range or an option without its partner. Code 2 stands for a well-formed command
  // that fails on what it names: a file, a device or a position in the song.
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says;
  };
  const std::string missing = dir.File("missing.kvp");
  const std::string badFont = dir.File("bad.sf2");
  // The file exists and can be read, so the run that uses it fails on the content, unlike the one
  // with /no/such.sf2, where the path is missing.
  ASSERT_TRUE(
      kv::WriteFileAtomically(badFont, std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
  // The limits follow from SetUp: --start 5 is past the end because the song has only two
  // positions.
  for (const Case& c :
       {Case{"play", 64, "usage: kvtool play"}, Case{"play " + project + " --tempo 400", 64, "--tempo"},
        Case{"play " + project + " --pattern 0", 64, "--pattern"},
        Case{"play " + project + " --start 1", 64, "--start goes with --song"},
        Case{"play " + project + " --output Nowhere", 2, "\"Nowhere\""}, Case{"play " + missing, 2, missing},
        Case{"play " + project + " --input Nowhere", 2, "no input device named \"Nowhere\""},
        Case{"play " + project + " --follow-clock", 64, "--follow-clock needs an input"},
        Case{"play " + project + " --timebase", 64, "--timebase goes with --jack-transport"},
        Case{"play " + project + " --song --start 5", 2, "past its end"},
        Case{"render " + project, 64, "usage: kvtool render"},
        Case{"render " + project + " " + dir.File("x.wav") + " --soundfont /no/such.sf2", 2, "/no/such.sf2"},
        Case{"render " + project + " " + dir.File("x.wav") + " --soundfont " + badFont, 2,
             "cannot play the sound font \"" + badFont + "\": the file is not a sound font."},
        Case{"render " + project + " " + dir.File("x.mp3"), 64,
             dir.File("x.mp3") + ": audio is written as WAV, FLAC or Ogg Vorbis; the file name must end in .wav, .flac "
                                 "or .ogg."},
        Case{"render " + missing + " " + dir.File("x.wav"), 2, missing},
        Case{"render " + project + " " + dir.File("no/such/dir/x.wav"), 2, "x.wav"},
        Case{"devices extra", 64, "usage: kvtool devices"}}) {
    const ToolRun r = Kvtool(c.arguments, "KVPRO_VIRTUAL_MIDI=1");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.out;
    // Only a part of the output is compared, so a usage text may say more than the words listed
    // here.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.arguments << "\n" << r.out;
  }
}

TEST_F(KvtoolEngine, OnPipeWireWithoutJackAMissingDeviceAndTheDeviceListNamePwJackOnALineOfTheirOwn) {
  // A PipeWire server of the test's own (its socket is all the tool looks at) and JACK at a server
  // name nobody serves, as on a desktop where the tool was not started under pw-jack.
  kvtest::ListeningSocket pipewire(dir.File("pipewire-0"));
  ASSERT_TRUE(pipewire.Listening());
  // env -u drops PipeWire settings inherited from the session running the tests, which could
  // otherwise lead the tool to another server.
  const std::string noJack =
      "env -u PIPEWIRE_REMOTE -u PIPEWIRE_RUNTIME_DIR JACK_DEFAULT_SERVER=kvtest-no-such-jack-server";
  // Appended to the same env command, this assignment takes effect after the -u options, so the
  // variable just removed is set again, now to the test's directory.
  const std::string onPipeWire = noJack + " PIPEWIRE_RUNTIME_DIR=" + dir.path();
  const std::string hint =
      "kvtool: PipeWire is running, but no JACK server answers: start \"pw-jack kvtool play ...\" to use "
      "PipeWire's JACK ports.\n";
  struct Case {
    std::string arguments;
    std::string environment;
    std::string says;
  };
  // The first two cases expect the hint after the error for either direction; the third, without
  // the PipeWire directory, expects the error alone.
  for (const Case& c :
       {Case{"--output Nowhere", onPipeWire,
             "kvtool: no output device named \"Nowhere\" (kvtool devices lists them)\n" + hint},
        Case{"--input Nowhere", onPipeWire,
             "kvtool: no input device named \"Nowhere\" (kvtool devices lists them)\n" + hint},
        Case{"--output Nowhere", noJack, "kvtool: no output device named \"Nowhere\" (kvtool devices lists them)\n"}}) {
    const ToolRun r = Kvtool("play " + project + " " + c.arguments, c.environment);
    EXPECT_EQ(r.exitCode, 2) << c.environment << " " << c.arguments;
    // The whole output is compared, so a missing line break before the hint or an extra message
    // fails the test.
    EXPECT_EQ(r.out, c.says) << c.environment << " " << c.arguments;
  }

  // The device list stays as scripts read it, the hint after it on stderr alone.
  const std::string devicesHint =
      "kvtool: PipeWire is running, but no JACK server answers: start \"pw-jack kvtool devices\" to use "
      "PipeWire's JACK ports.\n";
  // Each environment is run twice, since the merged output alone cannot show which stream a line
  // came from.
  for (const std::string& environment : {onPipeWire, noJack}) {
    const ToolRun both = Kvtool("devices", environment);
    const ToolRun listed = Kvtool("devices", environment, Streams::StdoutOnly);
    EXPECT_EQ(both.exitCode, 0) << environment;
    EXPECT_EQ(listed.out.rfind("out\tBuilt-in Synthesizer\n", 0), 0u) << environment << "\n" << listed.out;
    EXPECT_EQ(listed.out.find("pw-jack"), std::string::npos) << environment;
    // Equality with the stdout text plus the hint shows that the hint comes last and that stderr
    // holds nothing else; without PipeWire, stderr must be empty.
    EXPECT_EQ(both.out, listed.out + (environment == onPipeWire ? devicesHint : "")) << environment;
  }
}

}  // namespace
