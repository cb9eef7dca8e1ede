// A reader of plain 16-bit PCM WAV files, of our own and bounded by its bytes: tests check with it
// that the WAV files written through libsndfile are the plain kind any program reads.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

// Reads a 16-bit PCM WAV file back (tests); false when the bytes are not one.
bool DecodeWav16(const std::vector<std::uint8_t>& bytes, int& sampleRate, int& channels,
                 std::vector<std::int16_t>& samples);

}  // namespace kv
