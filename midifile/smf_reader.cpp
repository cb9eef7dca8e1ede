/*
 * Parses a MIDI file held whole in memory: opening checks the header chunk and stores its fields,
 * a walk over the chunks finds a track, and events are then decoded one by one from a cursor kept
 * in the track. The small read helpers move that cursor and answer a reason when they stop, which
 * SmfReadEvent turns into a lasting error. Running status and channel data bytes also live in the
 * track, so each event depends on the ones read before it.
 */
#include "midifile/smf_reader.h"

#include <cstring>

#include "platform/file_io.h"

namespace kv {

namespace {

// Type and length take 8 bytes, and the three 16-bit fields read in SmfOpenBytes take 6.
constexpr std::size_t kHeaderChunkBytes = 14;
constexpr int kMaxVarLenBytes = 4;

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Data bytes of the system common messages, which have no place in a file but are found in some;
// reading them at their wire length keeps the events after them in step.
int SystemCommonDataLength(std::uint8_t status) {
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

// Puts the cursor back on the event's first delta byte, so nothing of a half-read event counts as
// consumed. The stored error makes later reads fail at once until the track is rewound.
SmfReadStatus Fail(SmfTrack& track, SmfError error) {
  track.error = error;
  track.position = track.eventStart;
  return SmfReadStatus::kError;
}

// The reads below never go past the track's end; each answers kNone or the reason it stopped.
SmfError ReadVarLen(SmfTrack& track, std::uint32_t& value) {
  const auto& image = track.file->image;
  value = 0;
  for (int i = 0; i < kMaxVarLenBytes; ++i) {
    if (track.position >= track.chunkEnd) return SmfError::kTruncatedNumber;
    const std::uint8_t b = image[track.position++];
    // Each byte adds 7 bits, highest group first: 81 48 gives 1, then (1 << 7) | 0x48 = 200. Four
    // groups make 28 bits, so the value cannot overflow.
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return SmfError::kNone;
  }
  return SmfError::kNumberTooLong;
}

// With running status the first data byte has already been stored in slot 0, so `first` is 1 and
// reading goes on from slot 1. When `first` reaches `count` nothing is read.
SmfError ReadDataBytes(SmfTrack& track, int first, int count) {
  const auto& image = track.file->image;
  for (int i = first; i < count; ++i) {
    if (track.position >= track.chunkEnd) return SmfError::kTruncatedEvent;
    const std::uint8_t b = image[track.position];
    if (b & 0x80) return SmfError::kBadDataByte;
    track.eventData[static_cast<std::size_t>(i)] = b;
    ++track.position;
  }
  return SmfError::kNone;
}

// Meta and system-exclusive events: a length, then that many bytes of the track.
SmfError ReadSizedData(SmfTrack& track, const std::uint8_t*& data, std::uint32_t& length) {
  if (const SmfError e = ReadVarLen(track, length); e != SmfError::kNone) return e;
  // The cursor never passes chunkEnd, so the subtraction cannot wrap, whereas adding a huge length
  // to the position could.
  if (length > track.chunkEnd - track.position) return SmfError::kLengthPastEnd;
  data = track.file->image.data() + track.position;
  track.position += length;
  return SmfError::kNone;
}

}  // namespace

SmfOpenResult SmfOpenBytes(std::vector<std::uint8_t> bytes) {
  SmfOpenResult result;
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    result.error = SmfError::kNotMidi;
    return result;
  }
  if (bytes.size() < kHeaderChunkBytes) {
    result.error = SmfError::kTruncatedHeader;
    return result;
  }
  // The length counts from offset 8. At least 14 bytes are present here, so the subtraction below
  // cannot wrap; a 14-byte file passes with a length of exactly 6.
  const std::uint32_t headerLength = Be32(&bytes[4]);
  // A longer header is allowed (later versions of the format may add fields); the chunks start after it.
  if (headerLength < 6 || headerLength > bytes.size() - 8) {
    result.error = SmfError::kBadHeaderLength;
    return result;
  }
  auto file = std::make_unique<SmfFile>();
  std::memcpy(file->chunkType.data(), bytes.data(), 4);
  file->headerLength = headerLength;
  file->format = static_cast<std::int16_t>(Be16(&bytes[8]));
  file->trackCount = Be16(&bytes[10]);
  file->division = static_cast<std::int16_t>(Be16(&bytes[12]));
  file->firstChunk = 8 + static_cast<std::size_t>(headerLength);
  // Moved last, because the fields above are still read from `bytes`.
  file->image = std::move(bytes);
  result.file = std::move(file);
  return result;
}

SmfOpenResult SmfOpen(const std::string& path) {
  // Asking for one byte above the limit lets the size check tell a file that is too large from one
  // of exactly the limit.
  auto bytes = ReadFileBytes(path, kMaxSmfFileBytes + 1);
  if (!bytes) return {nullptr, SmfError::kCannotOpen};
  if (bytes->size() > kMaxSmfFileBytes) return {nullptr, SmfError::kTooLarge};
  return SmfOpenBytes(std::move(*bytes));
}

std::optional<SmfTrack> SmfOpenTrack(SmfFile& file, int n) {
  if (n < 0 || file.writing) return std::nullopt;
  const auto& image = file.image;
  const std::size_t size = image.size();
  std::size_t pos = file.firstChunk;
  int tracksSeen = 0;
  // The remembered chunk is the track lastTrackOpened itself, so the count resumes at that index.
  // After track 2, asking for 5 starts at track 2's chunk; asking for 1 starts again from the
  // first chunk.
  if (file.lastTrackOpened >= 0 && file.lastTrackOpened <= n) {
    pos = file.lastTrackChunk;
    tracksSeen = file.lastTrackOpened;
  }
  while (pos <= size && size - pos >= 8) {
    const std::uint32_t length = Be32(&image[pos + 4]);
    // A chunk that claims more than the file holds is cut at the file's end: with size 100 and pos
    // 60, a length of 50 ends at 100 and a length of 20 at 88. The end lies at least 8 past pos,
    // so the walk always advances.
    const std::size_t end = size - (pos + 8) < length ? size : pos + 8 + length;
    if (std::memcmp(&image[pos], "MTrk", 4) == 0) {
      if (tracksSeen == n) {
        file.lastTrackOpened = n;
        file.lastTrackChunk = pos;
        SmfTrack track;
        track.file = &file;
        track.chunkStart = pos;
        track.chunkEnd = end;
        track.length = length;
        SmfRewindTrack(track);
        return track;
      }
      ++tracksSeen;
    }
    pos = end;
  }
  return std::nullopt;
}

void SmfRewindTrack(SmfTrack& track) {
  if (track.flags & kSmfWriting) return;
  // Skips the chunk's type and length.
  track.position = track.chunkStart + 8;
  track.eventStart = track.position;
  track.flags = static_cast<std::uint8_t>((track.flags & ~(kSmfEndOfTrackRead | kSmfWriting)) | kSmfFresh);
  track.runningStatus = 0;
  track.dataCount = 0;
  track.error = SmfError::kNone;
}

SmfReadStatus SmfReadEvent(SmfTrack& track, SmfEvent& event) {
  if (!track.file || (track.flags & kSmfWriting)) return SmfReadStatus::kEnd;
  if (track.error != SmfError::kNone) return SmfReadStatus::kError;
  // A track without an end-of-track event ends with its bytes.
  if ((track.flags & kSmfEndOfTrackRead) || track.position >= track.chunkEnd) return SmfReadStatus::kEnd;

  const auto& image = track.file->image;
  // Set before the delta is read, so an error points at the whole event.
  track.eventStart = track.position;
  // The fields are gathered in locals and stored once: built as a whole record on the stack and
  // copied, the event cost more than all of its reading.
  std::uint8_t kind = 0;
  std::uint32_t delta = 0;
  std::uint8_t status = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  if (const SmfError err = ReadVarLen(track, delta); err != SmfError::kNone) return Fail(track, err);
  if (track.position >= track.chunkEnd) return Fail(track, SmfError::kTruncatedEvent);
  const std::uint8_t b = image[track.position++];

  // Neither this branch nor the meta one changes the running status, so a channel event after them
  // may still leave its status out.
  if (b == 0xF0 || b == 0xF7) {
    kind = kSmfSysExEvent;
    status = b;
    if (const SmfError err = ReadSizedData(track, data, length); err != SmfError::kNone) return Fail(track, err);
  } else if (b == 0xFF) {
    kind = kSmfMetaEvent;
    if (track.position >= track.chunkEnd) return Fail(track, SmfError::kTruncatedEvent);
    status = image[track.position++];
    if (const SmfError err = ReadSizedData(track, data, length); err != SmfError::kNone) return Fail(track, err);
    if (status == kSmfMetaEndOfTrack) track.flags |= kSmfEndOfTrackRead;
  } else {
    kind = kSmfChannelEvent;
    int count = 0;
    int first = 0;
    if (b & 0x80) {
      status = b;
      if (b >= 0xF0) {
        // A system common or real-time byte: read past it, leave the running status alone.
        count = SystemCommonDataLength(b);
      } else {
        track.runningStatus = b;
        track.dataCount = static_cast<std::uint8_t>(EventDataLength(b));
        count = track.dataCount;
      }
    } else {
      // After 90 3C 40, an event of 3C 00 comes here with b = 3C: it takes status 90, keeps 3C as
      // its first data byte and reads only 00 below.
      if (track.runningStatus == 0) return Fail(track, SmfError::kNoRunningStatus);
      status = track.runningStatus;
      count = track.dataCount;
      track.eventData[0] = b;
      first = 1;
    }
    if (const SmfError err = ReadDataBytes(track, first, count); err != SmfError::kNone) return Fail(track, err);
    // Points into this track object, so the next channel event overwrites the bytes; a caller who
    // needs them longer must copy them.
    data = track.eventData.data();
    length = static_cast<std::uint32_t>(count);
  }
  track.flags &= static_cast<std::uint8_t>(~kSmfFresh);
  // Reached only on success; a failed read leaves the caller's event as it was.
  event.kind = kind;
  event.delta = delta;
  event.status = status;
  event.data = data;
  event.length = length;
  return SmfReadStatus::kEvent;
}

SmfError SmfReadError(const SmfTrack& track) {
  return track.error;
}

}  // namespace kv
