/*
 * Builds MIDI files as growing byte vectors, in two ways. Format0Stream lays down a fixed start,
 * takes deltas and raw bytes from its caller and fills in the track length in Finish. The chunked
 * way begins with SmfCreate, then SmfBeginTrack, and appends each event to the file's one shared
 * image, so tracks must be written one after another. Both ways encode their delta times through
 * the same packing code.
 */
#include "midifile/smf_writer.h"

#include <algorithm>

namespace kv {

namespace {

constexpr int kMinTempo = 8;
constexpr int kMaxTempo = 350;

// The sequence/track name that follows the tempo in format 0 output.
constexpr std::uint8_t kFormat0Name[] = {0x00, 0xFF, 0x03, 0x09, 'K', 'e', 'l', 'v', 'o', 'r', 'a', 'm', 'a'};
constexpr std::uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

// Keeps bit 15 clear, since a set bit would make readers take the division as SMPTE frames instead
// of ticks per beat. Zero becomes 1.
std::uint16_t FileDivision(int division) {
  return static_cast<std::uint16_t>(std::clamp(division, 1, 0x7FFF));
}

// The bytes of a variable-length quantity, low byte first with bit 7 marking "more follows" in
// the order they are to be written: the encoding packs the groups into one word, most significant
// group in the lowest byte.
std::uint32_t PackVarLen(std::uint32_t value) {
  // The cap leaves at most four 7-bit groups, which is all the 32-bit word can hold.
  value = std::min(value, kMaxVarLen);
  // For 200 the word starts as 0x48 and becomes 0x4881, which goes out low byte first as 81 48.
  std::uint32_t buffer = value & 0x7F;
  while ((value >>= 7) > 0) buffer = ((buffer << 8) | 0x80) + (value & 0x7F);
  return buffer;
}

// Calls `put` once per byte, 1 to 4 times, and stops after the byte whose bit 7 is clear. A value
// of 0 still gives one byte, 00.
template <typename Put>
int EmitVarLen(std::uint32_t value, Put put) {
  std::uint32_t buffer = PackVarLen(value);
  int count = 0;
  for (;;) {
    put(static_cast<std::uint8_t>(buffer & 0xFF));
    ++count;
    if (!(buffer & 0x80)) break;
    buffer >>= 8;
  }
  return count;
}

void Append(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> bytes) {
  image.insert(image.end(), bytes.begin(), bytes.end());
}

// Bytes from F0 up are left out because they must not become the running status.
bool IsChannelStatus(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xF0;
}

}  // namespace

std::array<std::uint8_t, kFormat0HeaderBytes> Format0Header(int division, int beatsPerMeasure) {
  std::array<std::uint8_t, kFormat0HeaderBytes> header = {
      'M',  'T',  'h',  'd',  0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,  // division at 12
      'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x00,                                      // length at 18
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,                                      // numerator at 26
      0x00, 0xFF, 0x51, 0x03,                                                              // tempo bytes follow
  };
  const std::uint16_t d = FileDivision(division);
  header[12] = static_cast<std::uint8_t>(d >> 8);
  header[13] = static_cast<std::uint8_t>(d & 0xFF);
  header[26] = static_cast<std::uint8_t>(beatsPerMeasure);
  return header;
}

std::array<std::uint8_t, 3> TempoBytes(int tempo) {
  // The clamp also keeps a tempo of 0 from dividing by zero. A tempo of 120 gives 500000, written
  // 07 A1 20; the slowest, 8, gives 7500000, still below the 24-bit limit of 16777215.
  const std::int32_t micros = 60000000 / std::clamp(tempo, kMinTempo, kMaxTempo);
  return {static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
          static_cast<std::uint8_t>(micros)};
}

int WriteVarLen(std::vector<std::uint8_t>& image, std::uint32_t value) {
  return EmitVarLen(value, [&](std::uint8_t b) { image.push_back(b); });
}

int WriteVarLen(std::span<std::uint8_t> block, std::size_t& writePos, std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  // Encoded into a scratch buffer first, because the number of bytes must be known before the
  // block is touched.
  const int count = WriteVarLen(value, bytes);
  // The position is compared with the size first, so that the subtraction cannot wrap.
  if (writePos > block.size() || block.size() - writePos < static_cast<std::size_t>(count)) return 0;
  std::copy_n(bytes.begin(), count, block.begin() + static_cast<std::ptrdiff_t>(writePos));
  writePos += static_cast<std::size_t>(count);
  return count;
}

int WriteVarLen(std::uint32_t value, std::array<std::uint8_t, 4>& buffer) {
  std::size_t i = 0;
  return EmitVarLen(value, [&](std::uint8_t b) { buffer[i++] = b; });
}

// The order is fixed: the template breaks off inside the tempo event, whose three bytes must come
// next. With the 13-byte name that makes 34 + 3 + 13 = 50 bytes before the caller's first delta.
Format0Stream::Format0Stream(int division, int beatsPerMeasure, int tempo) {
  const auto header = Format0Header(division, beatsPerMeasure);
  Append(image_, header);
  Append(image_, TempoBytes(tempo));
  Append(image_, kFormat0Name);
}

std::vector<std::uint8_t> Format0Stream::Finish() {
  Append(image_, kEndOfTrack);
  // Everything after the length field belongs to the track: the 28 bytes of the fixed start from
  // offset 22, the events and the end of track.
  const auto length = static_cast<std::uint32_t>(image_.size() - 22);
  // Most significant byte first. Ten bytes of events give an image of 64 bytes and a length of 42,
  // which is 28 + 10 + 4.
  for (int i = 0; i < 4; ++i)
    image_[18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
  // A member is not moved implicitly on return; without std::move the whole image would be copied.
  return std::move(image_);
}

std::unique_ptr<SmfFile> SmfCreate(const std::string& path, int format, int trackCount, int division) {
  auto file = std::make_unique<SmfFile>();
  file->writing = true;
  file->path = path;
  file->format = static_cast<std::int16_t>(format);
  // The count goes into the header now, before any track exists, so the caller has to know it in
  // advance.
  file->trackCount = static_cast<std::uint16_t>(std::clamp(trackCount, 0, 0xFFFF));
  file->division = static_cast<std::int16_t>(FileDivision(division));
  file->headerLength = 6;
  // "MThd", length 6, the high byte of the format (always 0): the rest follows field by field.
  static constexpr std::uint8_t kHeaderStart[] = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00};
  auto& image = file->image;
  Append(image, kHeaderStart);
  image.push_back(static_cast<std::uint8_t>(format));
  image.push_back(static_cast<std::uint8_t>(file->trackCount >> 8));
  image.push_back(static_cast<std::uint8_t>(file->trackCount & 0xFF));
  const auto d = static_cast<std::uint16_t>(file->division);
  image.push_back(static_cast<std::uint8_t>(d >> 8));
  image.push_back(static_cast<std::uint8_t>(d & 0xFF));
  return file;
}

SmfTrack SmfBeginTrack(SmfFile& file) {
  static constexpr std::uint8_t kTrackHeader[] = {'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x00};
  Append(file.image, kTrackHeader);
  SmfTrack track;
  track.file = &file;
  // An offset rather than a pointer, because the image may be reallocated as it grows.
  track.lengthPlace = file.image.size() - 4;
  track.byteCount = 0;
  track.flags = kSmfWriting | kSmfFresh;
  track.runningStatus = 0x90;
  track.dataCount = 2;
  return track;
}

void SmfWriteMeta(SmfTrack& track, std::uint8_t type, std::uint32_t delta, std::span<const std::uint8_t> data) {
  if (!track.file || !(track.flags & kSmfWriting)) return;
  auto& image = track.file->image;
  const std::size_t before = image.size();
  WriteVarLen(image, delta);
  image.push_back(0xFF);
  image.push_back(type);
  // Length field and data are cut to the same limit, so the declared length matches the bytes that
  // follow.
  WriteVarLen(image, static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), kMaxVarLen)));
  Append(image, data.first(std::min<std::size_t>(data.size(), kMaxVarLen)));
  // Measured from the image's growth, since the delta and length fields vary in size.
  track.byteCount += static_cast<std::uint32_t>(image.size() - before);
}

void SmfWriteEvent(SmfTrack& track, std::uint32_t delta, std::span<const std::uint8_t> bytes) {
  // Empty bytes return before the delta is written, so those ticks do not reach the file.
  if (!track.file || !(track.flags & kSmfWriting) || bytes.empty()) return;
  auto& image = track.file->image;
  const std::size_t before = image.size();
  WriteVarLen(image, delta);
  const std::uint8_t first = bytes.front();
  // The flag is cleared only here, not by meta events, so a leading track name does not cost the
  // first channel event its status. Written in turn, 90 3C 40 goes out whole, 90 3E 40 loses its
  // 90, and 80 3E 00 goes out whole and becomes the new running status.
  if (track.flags & kSmfFresh) {
    if (IsChannelStatus(first)) {
      track.runningStatus = first;
      track.dataCount = static_cast<std::uint8_t>(EventDataLength(first));
    } else if (first < 0x80) {
      image.push_back(track.runningStatus);
    }
    Append(image, bytes);
    track.flags &= static_cast<std::uint8_t>(~kSmfFresh);
  } else if (IsChannelStatus(first) && first == track.runningStatus) {
    Append(image, bytes.subspan(1));
  } else {
    // Bytes that begin with a data byte also come here and are written as they are, relying on the
    // running status already in force.
    if (IsChannelStatus(first)) {
      track.runningStatus = first;
      track.dataCount = static_cast<std::uint8_t>(EventDataLength(first));
    }
    Append(image, bytes);
  }
  track.byteCount += static_cast<std::uint32_t>(image.size() - before);
}

}  // namespace kv
