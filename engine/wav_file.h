// WAV files of 16-bit stereo PCM, as the offline render writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The bytes of a 16-bit stereo WAV file holding `left` and `right` (same length, -1 to 1, clipped).
std::vector<std::uint8_t> EncodeWav16Stereo(const std::vector<float>& left, const std::vector<float>& right,
                                            int sampleRate);

// Writes it atomically (temporary file, then rename); false with `error` when it cannot.
bool WriteWav16Stereo(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                      int sampleRate, std::string& error);

// Reads a 16-bit PCM WAV file back (tests); false when the bytes are not one.
bool DecodeWav16(const std::vector<std::uint8_t>& bytes, int& sampleRate, int& channels,
                 std::vector<std::int16_t>& samples);

}  // namespace kv
