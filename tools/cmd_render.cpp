// kvtool render FILE.kvp OUT.wav|.flac|.ogg: a pattern or the song through the built-in
// synthesizer offline, 44.1 kHz stereo (16-bit for WAV and FLAC), every note on the sample where
// its tick is due, faster than real time. The file type is the output name's extension.
#include <iostream>

#include "engine/audio_file.h"
#include "engine/engine_api.h"
#include "engine/offline_render.h"
#include "engine/sound_font.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_engine.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Renders the chosen pattern or song into memory, then writes the samples to an audio file and
// prints a summary. Options, output type and sound font are checked first, so a mistake there is
// reported before the project is opened. The document is then prepared for playback and described
// to the renderer through PlaybackArgs. The output file is written after rendering has succeeded.
constexpr KnownOption kOptions[] = {
    {"pattern", true}, {"passes", true}, {"song", false}, {"start", true}, {"soundfont", true}};

int RunRender(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 2, 2);
  if (!parsed.ok()) return UsageError("render", parsed.error);
  // Stays 1 for a song, because --passes together with --song is refused below.
  long passes = 1;
  if (const auto p = parsed.Value("passes")) {
    if (parsed.Has("song")) return UsageError("render", "--passes goes with --pattern");
    const auto value = ParseIntegerOption(*p, 1, 1000);
    if (!value) return UsageError("render", "--passes takes a number from 1 to 1000");
    passes = *value;
  }
  const std::string& out = parsed.positional[1];
  // The type comes from the output name alone, so an unknown extension is caught before any
  // rendering is done.
  if (!kv::AudioFileTypeOf(out)) return UsageError("render", kv::UnknownAudioTypeMessage(out));
  // A script must not get another sound than it asked for: no fallback here, unlike the live synthesizer.
  const std::string soundFont = parsed.Value("soundfont").value_or(kv::ConfiguredSoundFont());
  // An empty answer means that the font can be used; otherwise the text is the reason and goes
  // into the message.
  if (const std::string why = kv::SoundFontProblem(soundFont); !why.empty())
    return InputError(kv::SoundFontMessage(soundFont, why, ""));

  std::string problem;
  auto doc = NewStartupDocument(&problem);
  if (const int rc = OpenProjectForTool(parsed.positional[0], *doc); rc != kExitOk) return rc;
  // ReadSelection returns nothing when the selection is refused and leaves the code to exit with
  // in this variable.
  int exitCode = kExitOk;
  const auto selection = ReadSelection("render", parsed, *doc, exitCode);
  if (!selection) return exitCode;
  // The song buffer is filled for a song alone, though its address is handed over in both modes.
  // Both this and the current pattern must be set before RenderPlayback reads the document.
  if (selection->song) kv::FillSongPlayBuffer(*doc);
  doc->currentPattern.store(static_cast<std::int16_t>(selection->patternIndex));

  // The arguments hold pointers into the document (patterns, kit, current pattern, step table,
  // song buffer), so doc must stay alive and unmoved until RenderPlayback returns. Tempo and
  // channel come from the project, as this command has no options for them.
  kv::PlaybackArgs playback;
  playback.patterns = doc->store.Data();
  playback.kit = doc->kit.entries.data();
  playback.divisionsPerBeat = doc->divisionsPerBeat;
  playback.tempo = doc->tempo;
  playback.mode = selection->song ? kv::PLAY_SONG : kv::PLAY_PATTERN;
  playback.currentPattern = &doc->currentPattern;
  playback.channel = doc->midiChannel;
  playback.beatsPerMeasure = doc->beatsPerMeasure;
  playback.stepTable = doc->stepTable.data();
  playback.songBuffer = doc->songPlayBuffer.data();
  playback.songStart = static_cast<std::int16_t>(selection->songStart);
  kv::RenderOptions options;
  options.soundFont = soundFont;
  // The cast cannot lose anything, since the option was limited to 1 to 1000.
  options.passes = static_cast<int>(passes);
  kv::RenderedAudio audio;
  std::string error;
  // Both steps report through the same error string. A render failure is prefixed with the input's
  // path, while a write failure is passed on as it stands.
  if (!kv::RenderPlayback(playback, options, audio, error)) return InputError(parsed.positional[0] + ": " + error);
  if (!kv::WriteAudioFile(out, audio.left, audio.right, options.sampleRate, error)) return InputError(error);
  // The left channel's size is the count of samples per channel, not of both together. The cast
  // keeps the fraction of a second: 66150 samples at 44100 Hz print as 1.5 s.
  std::cout << out << ": " << audio.tickFrames.size() << " ticks, " << audio.left.size() << " samples ("
            << static_cast<double>(audio.left.size()) / options.sampleRate << " s) at " << options.sampleRate
            << " Hz\n";
  return kExitOk;
}

}  // namespace

// The limit of 1000 passes and the default of 1 are repeated in this text and have to be kept in
// step with RunRender.
KVTOOL_COMMAND("render",
               "FILE.kvp OUT.wav|OUT.flac|OUT.ogg [--pattern N [--passes K] | --song [--start POS]] [--soundfont SF2]",
               "Renders a pattern or the song through the built-in synthesizer, offline and faster than\n"
               "real time, into a 44.1 kHz stereo audio file: WAV, FLAC or Ogg Vorbis by the output's\n"
               "extension. Prints the file's name, ticks, samples and length.\n"
               "\n"
               "  --pattern N      the pattern to render, 1 to 100 (default 1)\n"
               "  --passes K       play the pattern K times, 1 to 1000 (default 1)\n"
               "  --song           the song, from its first position or from --start POS (0 to 299)\n"
               "  --soundfont SF2  the sound font (default: the configured one, else the system's)\n",
               RunRender);

}  // namespace kvtool
