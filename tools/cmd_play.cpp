// kvtool play FILE.kvp: plays a pattern or the song through the engine's own entry points, on
// the device chosen by name (default: the configured output, else the built-in synthesizer),
// until --seconds have passed, the song has ended, or the user interrupts. --clock-out sends MIDI
// clock; --follow-clock waits for the clock of the input (--input, else the configured one).
// --jack-transport follows the JACK transport as the program does: the play starts the transport,
// a stop of the transport ends the playing and a later start plays again, until --seconds or an
// interrupt (which stops the transport); --timebase makes it the timebase master as well.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/device_config.h"
#include "engine/devices.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/jack_transport.h"
#include "engine/pipewire_hint.h"
#include "engine/playback.h"
#include "engine/sound_font.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_engine.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

constexpr KnownOption kOptions[] = {{"pattern", true}, {"song", false},           {"start", true},
                                    {"output", true},  {"tempo", true},           {"seconds", true},
                                    {"channel", true}, {"clock-out", false},      {"follow-clock", false},
                                    {"input", true},   {"jack-transport", false}, {"timebase", false}};

std::atomic<bool> interrupted{false};

void OnSignal(int) {
  interrupted.store(true);
}

bool Listed(const std::vector<kv::DeviceInfo>& devices, const std::string& name) {
  for (const auto& d : devices)
    if (d.name == name) return true;
  return false;
}

// A device named on the command line that is not there. On a PipeWire desktop a JACK port is
// missing when the tool was not started under pw-jack: a second line says so.
int NoDeviceNamed(const std::string& kind, const std::string& name) {
  const int rc = InputError("no " + kind + " device named \"" + name + "\" (kvtool devices lists them)");
  if (const std::string hint = kv::PipeWireJackHint("kvtool play ..."); !hint.empty())
    std::cerr << "kvtool: " << hint << "\n";
  return rc;
}

// What this run asks of the engine, written to its own KVPRO.INI.
struct RunSettings {
  std::string output;
  std::string input;  // empty: none
  bool clockOut = false;
  bool followClock = false;
  bool jackTransport = false;
  bool timebase = false;
};

// The engine finds its output by the name in KVPRO.INI. The tool gives it a settings folder of
// its own for this run, so the user's configuration is never changed by a command line.
bool UseSettingsForThisRun(const RunSettings& run, std::string& folder) {
  const std::string soundFont = kv::ConfiguredSoundFont();
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) / ("kvtool-play-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  folder = dir.string();
  setenv("KVPRO_CONFIG_DIR", folder.c_str(), 1);
  const std::string file = kv::ProfilePath();
  return kv::WriteProfileString(kv::kMidiSection, "Output", run.output, file) &&
         kv::WriteProfileString(kv::kMidiSection, "Sound Font", soundFont, file) &&
         (run.input.empty() || kv::WriteProfileString(kv::kMidiSection, "Input", run.input, file)) &&
         kv::WriteProfileString(kv::kMidiSection, "Clock Out", run.clockOut ? "ON" : "OFF", file) &&
         kv::WriteProfileString(kv::kMidiSection, "Clock In", run.followClock ? "ON" : "OFF", file) &&
         kv::WriteProfileString(kv::kMidiSection, "JACK Transport", run.jackTransport ? "ON" : "OFF", file) &&
         kv::WriteProfileString(kv::kMidiSection, "JACK Timebase", run.timebase ? "ON" : "OFF", file);
}

std::int16_t StartPlaying(kv::Document& doc, const PlaySelection& selection, std::optional<long> tempo,
                          std::optional<long> channel) {
  return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), doc.divisionsPerBeat,
                    static_cast<std::int16_t>(tempo.value_or(doc.tempo)),
                    selection.song ? kv::PLAY_SONG : kv::PLAY_PATTERN, &doc.currentPattern,
                    static_cast<std::int16_t>(channel.value_or(doc.midiChannel)), doc.beatsPerMeasure,
                    doc.stepTable.data(), doc.songPlayBuffer.data(), static_cast<std::int16_t>(selection.songStart));
}

int RunPlay(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 1, 1);
  if (!parsed.ok()) return UsageError("play", parsed.error);
  std::optional<long> tempo, seconds, channel;
  if (const auto t = parsed.Value("tempo")) {
    tempo = ParseIntegerOption(*t, 8, 350);
    if (!tempo) return UsageError("play", "--tempo takes beats per minute from 8 to 350");
  }
  if (const auto s = parsed.Value("seconds")) {
    seconds = ParseIntegerOption(*s, 1, 24 * 3600);
    if (!seconds) return UsageError("play", "--seconds takes a whole number of seconds from 1 to 86400");
  }
  if (const auto c = parsed.Value("channel")) {
    channel = ParseIntegerOption(*c, 1, 16);
    if (!channel) return UsageError("play", "--channel takes a MIDI channel from 1 to 16");
  }

  std::string problem;
  auto doc = NewStartupDocument(&problem);
  if (const int rc = OpenProjectForTool(parsed.positional[0], *doc); rc != kExitOk) return rc;
  int exitCode = kExitOk;
  const auto selection = ReadSelection("play", parsed, *doc, exitCode);
  if (!selection) return exitCode;

  RunSettings run;
  run.clockOut = parsed.Has("clock-out");
  run.followClock = parsed.Has("follow-clock");
  run.jackTransport = parsed.Has("jack-transport");
  run.timebase = parsed.Has("timebase");
  if (run.timebase && !run.jackTransport) return UsageError("play", "--timebase goes with --jack-transport");
  if (const auto o = parsed.Value("output")) {
    run.output = *o;
    if (!Listed(kv::OutputDevices(), run.output)) return NoDeviceNamed("output", run.output);
  } else {
    std::string configured;
    run.output = kv::FindOutputDevice(configured) != kv::DEVICE_NONE ? configured : std::string(kv::kBuiltInSynthName);
  }
  if (const auto i = parsed.Value("input")) {
    run.input = *i;
    if (!Listed(kv::InputDevices(), run.input)) return NoDeviceNamed("input", run.input);
  } else if (std::string configured; kv::FindInputDevice(configured) != kv::DEVICE_NONE) {
    run.input = configured;
  }
  if (run.followClock && run.input.empty()) return UsageError("play", "--follow-clock needs an input (--input NAME)");
  const auto& device = run.output;
  std::string folder;
  if (!UseSettingsForThisRun(run, folder)) return InputError("cannot prepare a settings folder for this run");

  if (selection->song) kv::FillSongPlayBuffer(*doc);
  doc->currentPattern.store(static_cast<std::int16_t>(selection->patternIndex));
  std::error_code ec;
  if (!StartPlaying(*doc, *selection, tempo, channel)) {
    std::filesystem::remove_all(folder, ec);
    return InputError("cannot play on \"" + device + "\" (the engine said why above)");
  }
  kv::JackTransport& transport = kv::JackTransport::Instance();
  const bool following = run.jackTransport && transport.Following();
  if (run.jackTransport && !following) std::cerr << "kvtool: no JACK server runs: playing without the transport\n";
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds.value_or(24 * 3600));
  std::uint64_t starts = transport.StartsAsked();
  bool endedByItself = false, lost = false, restartFailed = false;
  while (!interrupted.load() && std::chrono::steady_clock::now() < end) {
    if (!kv::Engine().playing.load()) {
      endedByItself = true;
      if (!following) break;
      kv::WaitForRetiredPlayback();
      // A pattern that ends while the transport rolls on has lost its device (the engine said so).
      lost = !selection->song && transport.View().motion == kv::TransportMotion::Rolling;
      if (lost) break;
      // The transport stopped: the next start plays again, as in the program.
      if (transport.StartsAsked() != starts) {
        starts = transport.StartsAsked();
        if (selection->song) kv::FillSongPlayBuffer(*doc);
        restartFailed = !StartPlaying(*doc, *selection, tempo, channel);
        if (restartFailed) break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  std::filesystem::remove_all(folder, ec);
  if (restartFailed) return InputError("cannot play on \"" + device + "\" (the engine said why above)");
  // A song ends by itself, and so does a followed playback when the clock or the transport says
  // Stop; a pattern otherwise only when its device went away (the engine said so).
  if (lost || (endedByItself && !selection->song && !run.followClock && !following)) return kExitBadInput;
  return kExitOk;
}

}  // namespace

KVTOOL_COMMAND("play",
               "FILE.kvp [--pattern N | --song [--start POS]] [--output NAME] [--tempo T] [--seconds S] "
               "[--channel C] [--clock-out] [--follow-clock] [--input NAME] [--jack-transport [--timebase]]",
               "Plays a pattern or the song through the engine until the song has ended, --seconds have\n"
               "passed or the user interrupts (Ctrl+C). The output is the one named, else the configured\n"
               "one, else the built-in synthesizer; the user's settings are not changed. Answers 2 when\n"
               "the device goes away during a pattern's playback.\n"
               "\n"
               "  --pattern N       the pattern to play, 1 to 100 (default 1)\n"
               "  --song            the song, from its first position or from --start POS (0 to 299)\n"
               "  --output NAME     the output device, by its name as kvtool devices lists it\n"
               "  --tempo T         beats per minute, 8 to 350 (default: the project's tempo)\n"
               "  --seconds S       stop after S seconds, 1 to 86400\n"
               "  --channel C       the MIDI channel, 1 to 16 (default 10)\n"
               "  --clock-out       send MIDI clock (Start, 24 clocks per beat, Stop)\n"
               "  --follow-clock    wait for the input's Start or Continue and follow its clock\n"
               "  --input NAME      the input device (default: the configured one)\n"
               "  --jack-transport  follow the JACK transport: start it and play on its frames, end when\n"
               "                    it stops and play again when it starts, until --seconds or Ctrl+C\n"
               "                    (which stops it); a song plays from --start's bar\n"
               "  --timebase        with --jack-transport: be the transport's timebase master (bar,\n"
               "                    beat, tick and tempo), given back at the end\n",
               RunPlay);

}  // namespace kvtool
