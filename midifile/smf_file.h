// The records of an open Standard MIDI File and of one of its tracks, shared by the writer and the
// reader, and the reasons a file can be refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// Flags of SmfTrack.
inline constexpr std::uint8_t kSmfEndOfTrackRead = 0x01;
inline constexpr std::uint8_t kSmfWriting = 0x02;
// Writing: no channel event yet in this track. Reading: set by a rewind.
inline constexpr std::uint8_t kSmfFresh = 0x04;

enum class SmfError {
  kNone,
  kCannotOpen,
  kTooLarge,
  kNotMidi,
  kTruncatedHeader,
  kBadHeaderLength,
  kTruncatedNumber,
  kNumberTooLong,
  kTruncatedEvent,
  kLengthPastEnd,
  kNoRunningStatus,
  kBadDataByte,
};

struct SmfFile {
  // Header chunk as read (the writer fills format, trackCount and division too).
  std::uint32_t headerLength = 0;
  std::array<char, 4> chunkType{};
  std::int16_t format = 0;
  std::uint16_t trackCount = 0;
  // Ticks per quarter note when positive; a negative value is a time-code division.
  std::int16_t division = 0;

  // Reading: every byte of the file. Writing: the file as built so far.
  std::vector<std::uint8_t> image;
  // Reading: where the first chunk after the header chunk starts.
  std::size_t firstChunk = 0;
  // Reading: the last track chunk SmfOpenTrack found (its number, -1 for none yet, and offset), so
  // that opening the tracks one after another walks the file's chunks once, not once per track.
  int lastTrackOpened = -1;
  std::size_t lastTrackChunk = 0;

  bool writing = false;
  // Writing: where SmfClose puts the image; empty for an image that stays in memory.
  std::string path;
};

struct SmfTrack {
  SmfFile* file = nullptr;

  // Reading: offsets into the file's image. The track's bytes are [chunkStart + 8, chunkEnd):
  // chunkEnd is the end its length field gives, or the end of the file when that comes first.
  std::size_t position = 0;
  std::size_t eventStart = 0;
  std::size_t chunkStart = 0;
  std::size_t chunkEnd = 0;
  std::uint32_t length = 0;
  std::array<std::uint8_t, 4> eventData{};

  // Writing.
  std::uint32_t byteCount = 0;
  std::size_t lengthPlace = 0;

  // The status of the last channel event. A track being written starts with 0x90 (put in front of a
  // first event that begins with a data byte); a track being read starts with 0, none in force.
  std::uint8_t runningStatus = 0;
  std::uint8_t dataCount = 0;
  std::uint8_t flags = 0;
  // Reading: why the track cannot be read on (see SmfReadError).
  SmfError error = SmfError::kNone;
};

// Data bytes of a channel event by its status: 2, except program change (0xCn) and channel
// pressure (0xDn), 1; for the system statuses 0xF0 to 0xFF, 0.
int EventDataLength(std::uint8_t status);

// A sentence for the user, without the file's name.
std::string SmfErrorText(SmfError error);

// Ends a track: one being written gets its length filled in; in every case the record is emptied.
void SmfEndTrack(SmfTrack& track);

// Ends the use of a file. A file being written with a path is saved there (through a temporary file,
// so a failed save leaves an old file whole); answers false when that save fails. Reading files
// answer true.
bool SmfClose(std::unique_ptr<SmfFile> file);

}  // namespace kv
