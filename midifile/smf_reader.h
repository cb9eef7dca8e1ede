// Reading Standard MIDI Files for the import: the header, then the tracks one at a time, event by
// event, with running status resolved. Nothing in the file is trusted: every read stays inside the
// track's bytes, and a damaged file answers an error instead of reading on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midifile/smf_file.h"

namespace kv {

// Files larger than this are refused rather than read into memory.
inline constexpr std::size_t kMaxSmfFileBytes = 64 * 1024 * 1024;

inline constexpr std::uint8_t kSmfChannelEvent = 0x80;
inline constexpr std::uint8_t kSmfSysExEvent = 0xF0;
inline constexpr std::uint8_t kSmfMetaEvent = 0xFF;
inline constexpr std::uint8_t kSmfMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kSmfMetaTempo = 0x51;
inline constexpr std::uint8_t kSmfMetaTimeSignature = 0x58;

struct SmfEvent {
  std::uint8_t kind = 0;               // kSmfChannelEvent, kSmfSysExEvent or kSmfMetaEvent
  std::uint32_t delta = 0;             // ticks since the track's previous event
  std::uint8_t status = 0;             // the status byte, or the meta type for meta events
  const std::uint8_t* data = nullptr;  // meta and sysex: into the file's image; channel: the track's event data
  std::uint32_t length = 0;
  std::span<const std::uint8_t> Data() const { return {data, length}; }
};

enum class SmfReadStatus {
  kEvent,  // `event` holds the next event (the end-of-track meta event included)
  kEnd,    // no event: the end of track was read before, or the track's bytes are used up
  kError,  // the track is damaged at `track.eventStart`; see SmfReadError
};

struct SmfOpenResult {
  std::unique_ptr<SmfFile> file;  // null on failure
  SmfError error = SmfError::kNone;
};

// Opens the file at `path`, or the bytes given. The file must start with a whole "MThd" chunk of at
// least 6 bytes; the chunks after it are found by its length field.
SmfOpenResult SmfOpen(const std::string& path);
SmfOpenResult SmfOpenBytes(std::vector<std::uint8_t> bytes);

// The n-th track chunk ("MTrk", n from 0) of the file, rewound to its first event; chunks of other
// types are passed over. nullopt when the file has fewer tracks. The track points at `file`, which
// must outlive it.
std::optional<SmfTrack> SmfOpenTrack(SmfFile& file, int n);

// Back to the track's first event, with no running status in force.
void SmfRewindTrack(SmfTrack& track);

// Reads the next event of the track.
SmfReadStatus SmfReadEvent(SmfTrack& track, SmfEvent& event);

// After kError: what is wrong with the track (repeated by every further read).
SmfError SmfReadError(const SmfTrack& track);

}  // namespace kv
