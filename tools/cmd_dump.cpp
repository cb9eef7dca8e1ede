// kvtool dump FILE.mid [--json]: every event of a Standard MIDI File as the program's own reader
// sees it, so a user can look at what a file holds before wondering why it imports as it does.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "midifile/smf_reader.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

constexpr std::string_view kName = "dump";
constexpr OptionSpec kOptions[] = {{"json", false}};

struct DumpedEvent {
  int track = 0;  // counted from 1, as the error messages count
  std::uint64_t tick = 0;
  std::string_view kind;
  std::string hex;
};

std::string_view ChannelKind(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
      return "note-off";
    case 0x90:
      return "note-on";
    case 0xA0:
      return "poly-pressure";
    case 0xB0:
      return "control-change";
    case 0xC0:
      return "program-change";
    case 0xD0:
      return "channel-pressure";
    case 0xE0:
      return "pitch-bend";
    default:
      return "system";
  }
}

void AppendHex(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (!out.empty()) out += ' ';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void AppendVarLen(std::string& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n-- > 0) AppendHex(out, static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

// The event's bytes as the file holds them after the delta time, with a running status written
// out: a length, where the event has one, is written in its shortest form.
DumpedEvent Describe(int track, std::uint64_t tick, const kv::SmfEvent& e) {
  DumpedEvent d{track, tick, {}, {}};
  if (e.kind == kv::kSmfMetaEvent) {
    d.kind = "meta";
    AppendHex(d.hex, kv::kSmfMetaEvent);
    AppendHex(d.hex, e.status);
    AppendVarLen(d.hex, e.length);
  } else if (e.kind == kv::kSmfSysExEvent) {
    d.kind = e.status == 0xF0 ? "sysex" : "escape";
    AppendHex(d.hex, e.status);
    AppendVarLen(d.hex, e.length);
  } else {
    d.kind = ChannelKind(e.status);
    AppendHex(d.hex, e.status);
  }
  for (const std::uint8_t b : e.Data()) AppendHex(d.hex, b);
  return d;
}

void PrintText(const kv::SmfFile& file, const std::vector<DumpedEvent>& events) {
  std::cout << "MThd\tformat " << file.format << "\ttracks " << file.trackCount << "\tdivision " << file.division
            << "\n";
  for (const DumpedEvent& e : events) std::cout << e.track << "\t" << e.tick << "\t" << e.kind << "\t" << e.hex << "\n";
}

void PrintJson(const kv::SmfFile& file, const std::vector<DumpedEvent>& events) {
  std::cout << "{\n  \"format\": " << file.format << ",\n  \"tracks\": " << file.trackCount
            << ",\n  \"division\": " << file.division << ",\n  \"events\": [";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const DumpedEvent& e = events[i];
    std::cout << (i ? ",\n" : "\n") << "    {\"track\": " << e.track << ", \"tick\": " << e.tick << ", \"kind\": \""
              << e.kind << "\", \"bytes\": \"" << e.hex << "\"}";
  }
  std::cout << (events.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

int RunDump(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 1, 1);
  if (!parsed.ok()) return UsageError(kName, parsed.error);
  const std::string& path = parsed.positional[0];

  kv::SmfOpenResult opened = kv::SmfOpen(path);
  if (!opened.file) return InputError(path + ": " + kv::SmfErrorText(opened.error));
  kv::SmfFile& file = *opened.file;

  std::vector<DumpedEvent> events;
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
      events.push_back(Describe(t + 1, tick, event));
    }
  }

  // What was read comes first, so a script sees the events before the place the file breaks.
  if (parsed.Has("json"))
    PrintJson(file, events);
  else
    PrintText(file, events);
  std::cout.flush();
  if (!failure.empty()) return InputError(path + ": " + failure);
  if (tracksRead < file.trackCount)
    Warn(path + ": the header names " + std::to_string(file.trackCount) + " tracks, the file holds " +
         std::to_string(tracksRead));
  return kExitOk;
}

}  // namespace

KVTOOL_COMMAND("dump", "FILE.mid [--json]", RunDump);

}  // namespace kvtool
