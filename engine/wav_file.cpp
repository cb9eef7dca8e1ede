/*
 * Walks the chunks of a RIFF/WAVE buffer and returns the samples of the first "data" chunk that
 * follows a usable "fmt " chunk, skipping others. The rate and channel count may already be
 * overwritten when it answers false.
 */
#include "engine/wav_file.h"

#include <cstring>

namespace kv {

namespace {

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

bool DecodeWav16(const std::vector<std::uint8_t>& b, int& sampleRate, int& channels,
                 std::vector<std::int16_t>& samples) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  std::size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = Get32(b, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the buffer, so this subtraction cannot wrap.
    if (size > b.size() - body) return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (Get16(b, body) != 1 || Get16(b, body + 14) != 16) return false;
      channels = Get16(b, body + 2);
      sampleRate = static_cast<int>(Get32(b, body + 4));
      haveFormat = channels > 0;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFormat) {
      // An odd last byte is dropped: 5 bytes give 2 samples.
      samples.resize(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(Get16(b, body + 2 * i));
      return true;
    }
    // Chunks are padded to an even length: 5 bytes with body at 20 put the next chunk at 26.
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace kv
