// kvtool dump FILE.mid [--json]: every event of a Standard MIDI File as the program's own reader
// sees it, so a user can look at what a file holds before wondering why it imports as it does.
// Each event is formatted as it is read, into one output buffer written in big blocks: the dump
// holds the file and that buffer, however many events the file has (dump_writer.h).
#include <cstdint>
#include <string>

#include "midifile/smf_reader.h"
#include "tools/dump_writer.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"
#include "tools/output_buffer.h"

namespace kvtool {

namespace {

constexpr std::string_view kName = "dump";
constexpr KnownOption kOptions[] = {{"json", false}};

int RunDump(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 1, 1);
  if (!parsed.ok()) return UsageError(kName, parsed.error);
  const std::string& path = parsed.positional[0];

  kv::SmfOpenResult opened = kv::SmfOpen(path);
  if (!opened.file) return InputError(path + ": " + kv::SmfErrorText(opened.error));
  kv::SmfFile& file = *opened.file;

  OutputBuffer out;
  DumpWriter writer(out, parsed.Has("json"));
  writer.Header(file);
  std::string failure;
  int tracksRead = 0;
  for (int t = 0; t < file.trackCount && failure.empty(); ++t) {
    auto track = kv::SmfOpenTrack(file, t);
    if (!track) break;
    ++tracksRead;
    std::uint64_t tick = 0;
    kv::SmfEvent event;
    for (kv::SmfReadStatus status; (status = kv::SmfReadEvent(*track, event)) != kv::SmfReadStatus::kEnd;) {
      if (status == kv::SmfReadStatus::kError) {
        failure = "track " + std::to_string(t + 1) + ", byte " + std::to_string(track->eventStart) + ": " +
                  kv::SmfErrorText(kv::SmfReadError(*track));
        break;
      }
      tick += event.delta;
      writer.Event(t + 1, tick, event);
    }
  }
  writer.End();
  // What was read goes out first, so a script sees the events before the place the file breaks.
  if (!out.Flush()) return InputError("cannot write to standard output");
  if (!failure.empty()) return InputError(path + ": " + failure);
  if (tracksRead < file.trackCount)
    Warn(path + ": the header names " + std::to_string(file.trackCount) + " tracks, the file holds " +
         std::to_string(tracksRead));
  return kExitOk;
}

}  // namespace

KVTOOL_COMMAND("dump", "FILE.mid [--json]",
               "Prints every event of a Standard MIDI File as the program's own reader sees it: a first\n"
               "line with the header's format, track count and division, then one line per event with its\n"
               "track (from 1), absolute tick, kind and bytes, separated by tabs. On a damaged file it prints\n"
               "what it read, then the track, the byte and the problem on stderr, and answers 2.\n"
               "\n"
               "  --json  the same as one JSON object\n",
               RunDump);

}  // namespace kvtool
