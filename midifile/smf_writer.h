// Writing Standard MIDI Files: the one-track format 0 stream that starts from a fixed template, and
// the chunked writer of format 1 files. Every image is built in memory; files are saved whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midifile/smf_file.h"

namespace kv {

inline constexpr std::size_t kFormat0HeaderBytes = 34;
// The template, the tempo bytes and the name event: where the note events of format 0 start.
inline constexpr std::size_t kFormat0FixedStartBytes = 50;
// The largest number a variable-length quantity of 4 bytes holds; larger values are written as it.
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;

// The first 34 bytes of every format 0 output with the division (ticks per beat) and the
// time-signature numerator set; the track length at offset 18 is still 0.
std::array<std::uint8_t, kFormat0HeaderBytes> Format0Header(int division, int beatsPerMeasure);

// Microseconds per beat for `tempo` beats per minute, most significant byte first. The tempo is
// taken into 8 to 350 first, the range the document holds, so the value always fits 3 bytes.
std::array<std::uint8_t, 3> TempoBytes(int tempo);

// The variable-length quantity of `value`, in its three forms; each answers the bytes written.
// Appended to a file image.
int WriteVarLen(std::vector<std::uint8_t>& image, std::uint32_t value);
// Into a block through a moving write position; answers 0 and writes nothing when it would not fit.
int WriteVarLen(std::span<std::uint8_t> block, std::size_t& writePos, std::uint32_t value);
// Into a caller's buffer of 4 bytes, from its first byte.
int WriteVarLen(std::uint32_t value, std::array<std::uint8_t, 4>& buffer);

// The single-stream writer of format 0: the fixed start on construction, then the caller's delta
// times and event bytes, then Finish.
class Format0Stream {
 public:
  Format0Stream(int division, int beatsPerMeasure, int tempo);

  void WriteDelta(std::uint32_t ticks) { WriteVarLen(image_, ticks); }
  void WriteByte(std::uint8_t byte) { image_.push_back(byte); }

  // Appends the end of track at delta 0, writes the track length (28 + event bytes + 4) into bytes
  // 18 to 21, and hands over the image. The stream is empty afterwards.
  std::vector<std::uint8_t> Finish();

 private:
  std::vector<std::uint8_t> image_;
};

// Starts a file image with its 14-byte header chunk. The file is written by SmfClose (to `path`
// when it is not empty); until then everything stays in memory, so a failure can only come there.
std::unique_ptr<SmfFile> SmfCreate(const std::string& path, int format, int trackCount, int division);

// Opens the next track of a file being written: "MTrk" and a length of 0 for SmfEndTrack to fill.
// Only one track is open at a time.
SmfTrack SmfBeginTrack(SmfFile& file);

// Delta, FF, type, length and data. Running status is not touched.
void SmfWriteMeta(SmfTrack& track, std::uint8_t type, std::uint32_t delta, std::span<const std::uint8_t> data);

// Delta and a channel event with running status: the track's first event always carries its status
// (the running status, 0x90 at the start, is put in front of bytes that begin with a data byte);
// afterwards a status equal to the running status is left out.
void SmfWriteEvent(SmfTrack& track, std::uint32_t delta, std::span<const std::uint8_t> bytes);

}  // namespace kv
