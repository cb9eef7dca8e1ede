// MIDI files built to make the import do work out of all proportion to their size: they must
// import with the result their few notes give, in time for the test's time limit (the work used to
// grow with tracks x delta and with tracks x chunks, minutes to hours for a file of a megabyte).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midifile/midi_import.h"
#include "midifile/smf_reader.h"
#include "tests/midifile/smf_test_support.h"

namespace kv {
namespace {

using kvtest::Bytes;

constexpr std::uint8_t kKick = 36;  // line 0 of the test kit

Bytes Note(std::vector<std::uint8_t> delta, std::uint8_t key) {
  Bytes b = std::move(delta);
  b.insert(b.end(), {0x99, key, 0x64});
  return b;
}

// The largest delta a file can hold: 2^28 - 1 ticks.
const std::vector<std::uint8_t> kLongestDelta = {0xFF, 0xFF, 0xFF, 0x7F};

struct HostileFile {
  const char* name;
  Bytes (*make)();
  std::vector<std::pair<int, int>> hits;  // (pattern, step) of line 0 after the import
};

// 65535 tracks, each a kick at its start and then a note 2^28 ticks later at 1 tick per beat:
// every track's second event lies 67 million measures on.
Bytes ManyTracksWithLongDeltas() {
  Bytes body = kvtest::Cat({Note({0x00}, kKick), Note(kLongestDelta, kKick), kvtest::kEndOfTrack});
  std::vector<Bytes> tracks(65535, body);
  return kvtest::Smf(1, 1, tracks);
}

// Two million empty chunks of an unknown type in front of 30000 tracks: a reader that looks for
// each track from the start of the file walks the chunks 30000 times. The last track plays in the
// second measure, so the import must reach it.
Bytes TracksBehindManyUnknownChunks() {
  Bytes out = kvtest::Header(1, 30000, 96);
  const Bytes unknown = kvtest::Chunk("XFIH", {});
  out.reserve(out.size() + 2000000 * unknown.size() + 30000 * 16);
  for (int i = 0; i < 2000000; ++i) out.insert(out.end(), unknown.begin(), unknown.end());
  const Bytes empty = kvtest::Chunk("MTrk", kvtest::kEndOfTrack);
  for (int t = 0; t < 29999; ++t) out.insert(out.end(), empty.begin(), empty.end());
  // 4 x 96 ticks: the first step of measure 2.
  const Bytes last = kvtest::Chunk("MTrk", kvtest::Cat({Note({0x83, 0x00}, kKick), kvtest::kEndOfTrack}));
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

void PrintTo(const HostileFile& f, std::ostream* os) {
  *os << f.name;
}

const HostileFile kFiles[] = {
    {"ManyTracksWithLongDeltas", ManyTracksWithLongDeltas, {{0, 0}}},
    {"TracksBehindManyUnknownChunks", TracksBehindManyUnknownChunks, {{1, 0}}},
};

class HostileMidi : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileMidi, ImportsWhatTheNotesSay) {
  auto doc = std::make_unique<Document>();
  kvtest::UseTestKit(*doc);
  const ImportResult r = ImportMidiBytes(GetParam().make(), {1, 99, 10, false}, *doc, nullptr);
  ASSERT_TRUE(r.ok) << r.text;
  std::vector<std::pair<int, int>> hits;
  for (int p = 0; p < kMaxPatterns; ++p)
    for (int step = 0; step < kMaxSteps; ++step)
      if (doc->store.Get(p, 0, step) != 0) hits.emplace_back(p, step);
  EXPECT_EQ(hits, GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMidi, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<HostileFile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kv
