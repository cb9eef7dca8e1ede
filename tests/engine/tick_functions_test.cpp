// The tick functions against a recording output: the messages and their order, the columns and
// beats, the song walk and its end.
#include <gtest/gtest.h>

#include "tests/engine/engine_test_support.h"

namespace {

using kv::MidiMessage;
using kvtest::EngineRig;
using kvtest::MakeLong;

// Channels count from 1, so 0xAF + 1 gives 0xB0 and 0xAF + 10 gives 0xB9. Controller 123 is All
// Notes Off.
MidiMessage AllNotesOff(int channel) {
  return MidiMessage::Short(static_cast<std::uint8_t>(0xAF + channel), 123, 0);
}
// The same 1-based offset as above: channel 10 gives 0x8F + 10 = 0x99.
MidiMessage NoteOn(int channel, int key, int velocity) {
  return MidiMessage::Short(static_cast<std::uint8_t>(0x8F + channel), static_cast<std::uint8_t>(key),
                            static_cast<std::uint8_t>(velocity));
}

// Line 0 carries the column in its velocity (column + 1), line 24 a hit on every third column:
// each tick's Note Ons say which column it played.
void MarkColumns(kv::Document& doc, int pattern) {
  for (int c = 0; c < kv::kMaxSteps; ++c) {
    doc.store.Set(pattern, 0, c, static_cast<std::uint8_t>(c + 1));
    if (c % 3 == 0) doc.store.Set(pattern, 24, c, 100);
  }
}

// Builds what one tick must send, in order: All Notes Off first, then a Note On for each non-zero
// cell by rising line. The comparison is by sequence, so an engine that silenced after the notes
// would fail. Velocities are taken unmasked, so patterns checked this way must hold values up to
// 127.
std::vector<MidiMessage> ExpectedTick(const kv::Document& doc, int pattern, int column, int channel) {
  std::vector<MidiMessage> m{AllNotesOff(channel)};
  for (int line = 0; line < kv::kLines; ++line) {
    const int v = doc.store.Get(pattern, line, column);
    if (v) m.push_back(NoteOn(channel, doc.kit.Key(line) & 0x7F, v));
  }
  return m;
}

struct GridCase {
  int divisions;
  int beats;
};

class PatternGrid : public ::testing::TestWithParam<GridCase> {};

// One tick more than three passes is run, so the third wrap is seen too: at 4x4 that is 49 ticks,
// and tick 48 must play column 0 again. The grids include odd sizes, so a fixed 16 steps would not
// pass.
TEST_P(PatternGrid, EachTickSilencesThenPlaysTheNextColumnAndThePassLoops) {
  const auto [divisions, beats] = GetParam();
  EngineRig rig;
  rig.Configure(divisions, beats, 10);
  MarkColumns(rig.doc, 0);
  const int steps = divisions * beats;
  rig.Run(3 * steps + 1, false);
  for (int t = 0; t <= 3 * steps; ++t) {
    SCOPED_TRACE("tick " + std::to_string(t));
    EXPECT_EQ(rig.MessagesOfTick(t), ExpectedTick(rig.doc, 0, t % steps, 10));
  }
}

TEST_P(PatternGrid, PositionIsPostedAtEveryBeatWithBeatAndPatternNumber) {
  const auto [divisions, beats] = GetParam();
  EngineRig rig;
  rig.Configure(divisions, beats, 10);
  rig.doc.currentPattern.store(6);
  const int steps = divisions * beats;
  rig.Run(2 * steps, false);
  std::vector<kvtest::PostedMessage> expected;
  for (int t = 0; t < 2 * steps; ++t) {
    const int column = t % steps;
    // A beat starts where the column is a multiple of the divisions. At 3x3 these are columns 0, 3
    // and 6, posted as beats 1, 2 and 3. Both numbers in the message count from 1, so pattern
    // index 6 is posted as 7.
    if (column % divisions == 0)
      expected.push_back({t, kv::WMU_POSITION, 0, MakeLong(column / divisions + 1, 7), false});
  }
  EXPECT_EQ(rig.poster.posted, expected);
}

INSTANTIATE_TEST_SUITE_P(Grids, PatternGrid,
                         ::testing::Values(GridCase{4, 4}, GridCase{3, 3}, GridCase{16, 4}, GridCase{2, 3},
                                           GridCase{12, 4}, GridCase{5, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.divisions) + "x" + std::to_string(info.param.beats);
                         });

// Ticks 0 to 4 play pattern 0 and tick 5 already reads pattern 7. The hits there are the same in
// each column, so the notes cannot tell whether the pass restarted. The position can: tick 8 is
// column 8, beat 8 / 4 + 1 = 3 of pattern 8, while a restart at tick 5 would have put no beat
// there.
TEST(TickPattern, FollowsTheCurrentPatternAtTheNextTickWithoutRestartingThePass) {
  EngineRig rig;
  MarkColumns(rig.doc, 0);
  for (int c = 0; c < 16; ++c) rig.doc.store.Set(7, 3, c, 90);
  rig.Run(5, false);
  rig.doc.currentPattern.store(7);
  rig.Run(4, false);
  EXPECT_EQ(rig.MessagesOfTick(4), ExpectedTick(rig.doc, 0, 4, 10));
  EXPECT_EQ(rig.MessagesOfTick(5), (std::vector{AllNotesOff(10), NoteOn(10, 38, 90)}));
  EXPECT_EQ(rig.MessagesOfTick(6), (std::vector{AllNotesOff(10), NoteOn(10, 38, 90)}));
  ASSERT_FALSE(rig.poster.posted.empty());
  EXPECT_EQ(rig.poster.posted.back(), (kvtest::PostedMessage{8, kv::WMU_POSITION, 0, MakeLong(3, 8), false}));
}

// The silencing message goes out even when the column has no hit, so tick 2 ends the note that
// tick 1 started.
TEST(TickPattern, AnEmptyColumnSendsOnlyAllNotesOff) {
  EngineRig rig;
  rig.doc.store.Set(0, 2, 1, 64);
  rig.Run(3, false);
  EXPECT_EQ(rig.MessagesOfTick(0), std::vector{AllNotesOff(10)});
  EXPECT_EQ(rig.MessagesOfTick(1), (std::vector{AllNotesOff(10), NoteOn(10, 37, 64)}));
  EXPECT_EQ(rig.MessagesOfTick(2), std::vector{AllNotesOff(10)});
}

TEST(TickPattern, StatusBytesComeFromTheChannel) {
  struct Case {
    int channel;
    std::uint8_t control, noteOn;
  };
  // The lowest, the drum and the highest channel, with the status bytes written out rather than
  // computed by the helpers above, so a slip in the helpers' offset would show.
  for (const Case c : {Case{1, 0xB0, 0x90}, Case{10, 0xB9, 0x99}, Case{16, 0xBF, 0x9F}}) {
    EngineRig rig;
    rig.Configure(4, 4, c.channel);
    rig.doc.store.Set(0, 0, 0, 127);
    rig.Run(1, false);
    const auto m = rig.MessagesOfTick(0);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].bytes[0], c.control) << "channel " << c.channel;
    EXPECT_EQ(m[1].bytes[0], c.noteOn) << "channel " << c.channel;
  }
}

// A data byte of 0x80 or more would be read as a status byte by a MIDI receiver. Key 0x0124
// becomes 0x24; for key 200 and velocity 200 the test asks only that the bytes stay below 0x80.
TEST(TickPattern, SendsTheLowByteOfTheKitKeyAndNeverADataByteAbove127) {
  EngineRig rig;
  rig.doc.kit.SetKey(0, 0x0124);  // the engine sends the key's low byte
  rig.doc.kit.SetKey(1, 200);     // not a MIDI key: kept to 7 bits
  rig.doc.store.Set(0, 0, 0, 100);
  rig.doc.store.Set(0, 1, 0, 200);  // not a loudness the program writes
  rig.Run(1, false);
  const auto m = rig.MessagesOfTick(0);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1], NoteOn(10, 0x24, 100));
  for (const auto& msg : m) {
    EXPECT_LT(msg.bytes[1], 0x80);
    EXPECT_LT(msg.bytes[2], 0x80);
  }
}

// The pass is cut to the 64 columns there are: tick 63 plays the last one and tick 64 starts again
// at column 0 instead of reading a column 64.
TEST(TickPattern, APassLongerThanAPatternStaysInsideTheStepTable) {
  EngineRig rig;
  rig.Configure(16, 5, 10);  // 80 steps asked for; a pattern has 64
  MarkColumns(rig.doc, 0);
  rig.Run(65, false);
  EXPECT_EQ(rig.MessagesOfTick(63), ExpectedTick(rig.doc, 0, 63, 10));
  EXPECT_EQ(rig.MessagesOfTick(64), ExpectedTick(rig.doc, 0, 0, 10));
}

// The song play buffer as the song window fills it: song entries minus 1, then the end mark.
void FillSong(kv::Document& doc, std::initializer_list<int> patternNumbers) {
  // Clearing first keeps numbers of a longer, earlier song from following the new ones. Pattern
  // numbers count from 1 here, so 4, 6 and 10 are played as indexes 3, 5 and 9.
  doc.songVector.fill(0);
  int i = 0;
  for (int n : patternNumbers) doc.songVector[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(n);
  kv::FillSongPlayBuffer(doc);
}

TEST(TickSong, PlaysEachPatternOnePassFromTheStartAndStopsAfterTheLastTick) {
  struct Case {
    int start;
    std::vector<int> patternsPlayed;  // indexes
  };
  // The start is an entry of the song, not a pattern: from entry 1 the song 3, 5, 9 plays 5 and 9,
  // which is 32 ticks.
  for (const Case& c : {Case{0, {3, 5, 9}}, Case{1, {5, 9}}, Case{2, {9}}}) {
    SCOPED_TRACE("start " + std::to_string(c.start));
    EngineRig rig;
    FillSong(rig.doc, {4, 6, 10});
    rig.doc.songPlayBuffer[2] = 9;  // third entry: pattern index 9
    rig.doc.songPlayBuffer[3] = -1;
    for (int p : {3, 5, 9}) MarkColumns(rig.doc, p);
    rig.state.songPos.store(c.start);
    rig.state.playing.store(1);
    const int steps = 16;
    const int ticks = static_cast<int>(c.patternsPlayed.size()) * steps;
    // The ticks are run one at a time so the flag can be looked at between them. It must still be
    // 1 before the last tick and 0 right after it; a stop that came one tick late would fail.
    for (int t = 0; t < ticks; ++t) {
      ASSERT_EQ(rig.state.playing.load(), 1) << "stopped early, before tick " << t;
      rig.Run(1, true);
    }
    EXPECT_EQ(rig.state.playing.load(), 0) << "the song did not stop after its last tick";
    std::vector<kvtest::PostedMessage> positions;
    for (int t = 0; t < ticks; ++t) {
      const int pattern = c.patternsPlayed[static_cast<std::size_t>(t / steps)];
      EXPECT_EQ(rig.MessagesOfTick(t), ExpectedTick(rig.doc, pattern, t % steps, 10)) << "tick " << t;
      // With start 0, tick 20 lies in the second entry: 20 % 16 / 4 + 1 is beat 2, and pattern
      // index 5 is posted as 6.
      if (t % 4 == 0) positions.push_back({t, kv::WMU_POSITION, 0, MakeLong(t % steps / 4 + 1, pattern + 1), false});
    }
    EXPECT_EQ(rig.poster.posted, positions);
  }
}

TEST(TickSong, ASongOfAll300PositionsEndsAfterTheLastOne) {
  EngineRig rig;
  // A short pass of 2 * 3 = 6 steps keeps the run small: 300 entries take 1800 ticks.
  rig.Configure(2, 3, 10);
  for (int i = 0; i < kv::kSongEntries; ++i)
    rig.doc.songPlayBuffer[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i % 100);
  // What lies after the 300 entries is not the song's (the old buffer left it uninitialised).
  for (std::size_t i = kv::kSongEntries; i < rig.doc.songPlayBuffer.size(); ++i) rig.doc.songPlayBuffer[i] = 4;
  rig.state.playing.store(1);
  int ticks = 0;
  // The limit of 2400 ticks ends the test if the song runs on past its last entry; the count below
  // then shows how far it went.
  while (rig.state.playing.load() == 1 && ticks < 400 * 6) {
    rig.Run(1, true);
    ++ticks;
  }
  EXPECT_EQ(ticks, 300 * 6);
  EXPECT_EQ(rig.poster.posted.back().lParam, MakeLong(3, 100));  // entry 299 is pattern index 99
}

// The expected messages are written out, since ExpectedTick would ask the store for pattern 120.
// The position still reports it as number 121, and the entry lasts its full 16 ticks before the
// end mark stops the song.
TEST(TickSong, AnEntryBeyondTheStoreSoundsNothingButStillReportsItsPosition) {
  EngineRig rig;
  rig.doc.songPlayBuffer[0] = 120;
  rig.doc.songPlayBuffer[1] = -1;
  rig.state.playing.store(1);
  rig.Run(16, true);
  for (int t = 0; t < 16; ++t) EXPECT_EQ(rig.MessagesOfTick(t), std::vector{AllNotesOff(10)});
  EXPECT_EQ(rig.poster.posted.front().lParam, MakeLong(1, 121));
  EXPECT_EQ(rig.state.playing.load(), 0);
}

TEST(TickPattern, DueTimeOfEachTickIsHandedToTheDevice) {
  EngineRig rig;
  rig.doc.store.Set(0, 0, 2, 50);
  rig.Run(3, false);
  // The rig's ticks are 1 ms apart and the first is due at 1 ms, so tick 2 is due at 3,000,000 ns.
  // All messages of a tick share its due time, the All Notes Off as well as the note.
  for (const auto& m : rig.output.sent) EXPECT_EQ(m.dueNs, 1'000'000LL * (m.tick + 1));
}

}  // namespace
