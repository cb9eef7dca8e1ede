// kvtool export FILE.kvp OUT.mid [--format 0|1] [--timebase N] [--channel C]: the song as the
// program's Save MIDI File writes it.
#include <algorithm>
#include <string>

#include "document/messages.h"
#include "midifile/midi_export.h"
#include "pattern/relayout.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Checks the options, opens the project into a start-up document, puts the chosen time base and
// channel into it and writes the MIDI file. All options are checked before the project is opened,
// so a usage error costs no file access. Each failure returns at once with its own message, and
// the result of the write decides the exit code.
constexpr KnownOption kOptions[] = {{"format", true}, {"timebase", true}, {"channel", true}};

// The text is built from the same table that RunExport checks against, so the error message lists
// exactly the accepted values.
std::string TimeBaseList() {
  std::string list;
  for (const int tb : kv::kTimeBaseChoices) list += (list.empty() ? "" : ", ") + std::to_string(tb);
  return list;
}

int RunExport(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 2, 2);
  if (!parsed.ok()) return UsageError("export", parsed.error);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];

  long format = 0;
  if (const auto text = parsed.Value("format")) {
    const auto value = ParseIntegerOption(*text, 0, 1);
    if (!value) return UsageError("export", "--format must be 0 or 1, not \"" + *text + "\"");
    format = *value;
  }
  long timeBase = 120;
  if (const auto text = parsed.Value("timebase")) {
    // Two tests apply: the range, then membership in the table. A value such as 100 would pass the
    // first and is refused unless the table has it. The upper bound 0x7FFF is the largest
    // std::int16_t, so the later cast loses nothing, and !value comes first so that an empty
    // result is not dereferenced.
    const auto value = ParseIntegerOption(*text, 1, 0x7FFF);
    if (!value ||
        std::find(kv::kTimeBaseChoices.begin(), kv::kTimeBaseChoices.end(), *value) == kv::kTimeBaseChoices.end())
      return UsageError("export", "--timebase must be one of " + TimeBaseList() + ", not \"" + *text + "\"");
    timeBase = *value;
  }
  long channel = 10;
  if (const auto text = parsed.Value("channel")) {
    const auto value = ParseIntegerOption(*text, 1, 16);
    if (!value) return UsageError("export", "--channel must be 1 to 16, not \"" + *text + "\"");
    channel = *value;
  }

  auto doc = NewStartupDocument();
  if (const int code = OpenProjectForTool(in, *doc); code != kExitOk) return code;
  // The time base and the channel are the program's settings, not the project file's.
  doc->ticksPerBeat = static_cast<std::int16_t>(timeBase);
  doc->midiChannel = static_cast<std::int16_t>(channel);

  // A failed write leaves the switch and reaches the final error, which names the output path; the
  // empty-song error names the input instead.
  switch (kv::WriteMidiFile(*doc, out, static_cast<int>(format))) {
    case kv::ExportStatus::kOk:
      return kExitOk;
    case kv::ExportStatus::kEmptySong:
      return InputError(in + ": the song is empty, nothing to export (" + kv::MessageText(6, 0) + ")");
    case kv::ExportStatus::kWriteFailed:
      break;
  }
  return InputError(out + ": cannot be written; an existing file is left as it was");
}

}  // namespace

KVTOOL_COMMAND("export", "FILE.kvp OUT.mid [--format 0|1] [--timebase N] [--channel C]",
               "Writes the song of FILE.kvp as a Standard MIDI File, as Save MIDI File does.\n"
               "\n"
               "  --format 0|1  one track (0, the default), or a tempo track and a track per line (1)\n"
               "  --timebase N  ticks per beat: 48, 72, 96, 120 (the default), 144, 168, 192, 240, 288,\n"
               "                336, 384, 480, 576, 672 or 768\n"
               "  --channel C   the MIDI channel of the notes, 1 to 16 (default 10)\n",
               RunExport);

}  // namespace kvtool
