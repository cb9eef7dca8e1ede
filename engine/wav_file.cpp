#include "engine/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/file_io.h"

namespace kv {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::int16_t ToPcm(float v) {
  const float clipped = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace

std::vector<std::uint8_t> EncodeWav16Stereo(const std::vector<float>& left, const std::vector<float>& right,
                                            int sampleRate) {
  const std::size_t frames = std::min(left.size(), right.size());
  const auto dataBytes = static_cast<std::uint32_t>(frames * 4);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 2);
  Put32(out, static_cast<std::uint32_t>(sampleRate));
  Put32(out, static_cast<std::uint32_t>(sampleRate) * 4);
  Put16(out, 4);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (std::size_t i = 0; i < frames; ++i) {
    Put16(out, static_cast<std::uint16_t>(ToPcm(left[i])));
    Put16(out, static_cast<std::uint16_t>(ToPcm(right[i])));
  }
  return out;
}

bool WriteWav16Stereo(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                      int sampleRate, std::string& error) {
  const auto bytes = EncodeWav16Stereo(left, right, sampleRate);
  if (!WriteFileAtomically(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool DecodeWav16(const std::vector<std::uint8_t>& b, int& sampleRate, int& channels,
                 std::vector<std::int16_t>& samples) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  std::size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = Get32(b, at + 4);
    const std::size_t body = at + 8;
    if (size > b.size() - body) return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (Get16(b, body) != 1 || Get16(b, body + 14) != 16) return false;
      channels = Get16(b, body + 2);
      sampleRate = static_cast<int>(Get32(b, body + 4));
      haveFormat = channels > 0;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFormat) {
      samples.resize(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(Get16(b, body + 2 * i));
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace kv
