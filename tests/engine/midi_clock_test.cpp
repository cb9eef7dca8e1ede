// MIDI clock out against the loopback output (as a device that takes time stamps, so every due
// time is seen exactly): 24 clocks per beat at their due times whatever the divisions, in time
// order with the notes; Start, or Song Position Pointer and Continue; Stop after the last message.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/loopback_devices.h"
#include "engine/midi_clock.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/loopback_playback.h"
#include "tests/engine/notifier_sink.h"

namespace {

using namespace std::chrono_literals;

// Plays patterns and songs through KVPLAYBACK and checks the message log of the loopback output.
// Store has to come before PlayFor, which clears the log, starts playback, sleeps, stops, waits
// for the retired playback and hands back what was sent. The fixture prepares a fresh profile for
// each test, so a clock setting does not carry over. The last test needs no playback and checks
// the tick and song position arithmetic by itself.
void Store(const char* key, const char* value) {
  kvtest::StoreMidiSetting(key, value);
}

// Compares the whole status byte, channel included, so 0xB9 picks out control changes on channel
// 10 alone. The tests take each of those as the start of a step.
bool Is(const kv::RecordedMessage& r, std::uint8_t status) {
  return r.message.bytes[0] == status;
}

class MidiClockOut : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 50 ms lookahead makes the loopback take messages ahead of time, each with its due time.
    kvtest::PrepareLoopbackPlayback(doc, 50'000'000);
    // Every column is filled, so whatever division count a case plays, there are notes among the
    // clocks.
    for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(0, 0, c, 100);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, so playback is stopped here too, and has retired before
    // the lookahead goes back to 0 for other tests.
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
    kv::SetLoopbackLookaheadNs(0);
  }
  std::vector<kv::RecordedMessage> PlayFor(std::chrono::milliseconds length, std::int16_t mode, int tempo,
                                           int divisions, int songStart = 0) {
    kv::ClearLoopbackOutputLog();
    EXPECT_EQ(KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), static_cast<std::int16_t>(divisions),
                         static_cast<std::int16_t>(tempo), mode, &doc.currentPattern, 10, 4, doc.stepTable.data(),
                         doc.songPlayBuffer.data(), static_cast<std::int16_t>(songStart)),
              1);
    // Read while the playback runs; the test without clock messages measures its steps from this.
    epoch = kv::Engine().epochNs.load();
    std::this_thread::sleep_for(length);
    KVSTOPPLAY();
    // The log is copied only after the wait, so that its last entry can be tested as the last
    // message of the playback.
    kv::WaitForRetiredPlayback();
    return kv::LoopbackOutputLog();
  }

  kv::Document doc;
  kvtest::RecordingSink sink;
  std::int64_t epoch = 0;
};

TEST_F(MidiClockOut, TwentyFourClocksPerBeatAtTheirDueTimesInOrderWithTheNotes) {
  Store("Clock Out", "ON");
  // Of these division counts only 4 divides 24; with the others, steps also fall between clocks.
  struct Case {
    int tempo, divisions;
  } cases[] = {{120, 4}, {120, 16}, {350, 16}, {97, 7}, {60, 5}, {200, 9}};
  for (const Case c : cases) {
    SCOPED_TRACE(std::to_string(c.tempo) + " BPM, " + std::to_string(c.divisions) + " divisions");
    const auto log = PlayFor(700ms, kv::PLAY_PATTERN, c.tempo, c.divisions);
    // Guards front() and back() below, which need a log that is not empty.
    ASSERT_GE(log.size(), 4u);
    EXPECT_TRUE(Is(log.front(), 0xFA)) << "Start comes first";
    EXPECT_TRUE(Is(log.back(), 0xFC)) << "Stop comes last";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return Is(r, 0xFA); }), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return Is(r, 0xFC); }), 1);
    // Clock j is due j/24 of a beat after the first, steps k at k/D: exact to the nanosecond's
    // rounding, however the two grids interleave.
    const double clockNs = 60e9 / (c.tempo * 24.0), stepNs = 60e9 / (c.tempo * static_cast<double>(c.divisions));
    // At 120 BPM and 4 divisions a clock is due every 20,833,333 ns and a step every 125,000,000
    // ns, so each sixth clock coincides with a step.
    std::int64_t first = -1, last = 0;
    int clocks = 0, steps = 0;
    for (const auto& r : log) {
      EXPECT_GE(r.dueNs, last) << "out of time order";
      last = r.dueNs;
      // The first entry is Start, so all offsets count from its due time; the first clock and the
      // first step are expected at offset 0 as well.
      if (first < 0) first = r.dueNs;
      if (Is(r, 0xF8)) {
        EXPECT_NEAR(static_cast<double>(r.dueNs - first), clocks++ * clockNs, 2.0);
      }
      if (Is(r, 0xB9)) {
        EXPECT_NEAR(static_cast<double>(r.dueNs - first), steps++ * stepNs, 2.0);
      }
    }
    // Asks for half a second's clocks out of 700 ms, which leaves room for a slow start: 24 at 120
    // BPM.
    EXPECT_GE(clocks, static_cast<int>(0.5 * 24 * c.tempo / 60.0)) << "clocks missing";
    // The stop can fall anywhere within a step, so the counts may differ by one step's clocks plus
    // one: 7 at 4 divisions.
    EXPECT_NEAR(clocks, steps * 24.0 / c.divisions, 24.0 / c.divisions + 1) << "clocks and steps out of step";
  }
}

TEST_F(MidiClockOut, ASongStartedLaterSendsItsPositionAndContinueAndOneFromTheTopSendsStart) {
  Store("Clock Out", "ON");
  doc.songVector.fill(1);
  // Must follow the change to songVector, since KVPLAYBACK is given the play buffer and not the
  // vector.
  kv::FillSongPlayBuffer(doc);
  // A pattern of 4 beats has 16 sixteenths, so position 2 gives 32 and position 5 gives 80.
  // Position -1 is expected to open like the top of the song.
  struct Case {
    int start;
    std::vector<std::uint8_t> opening;  // the statuses before the first clock
    int sixteenths;
  } cases[] = {{0, {0xFA}, 0}, {-1, {0xFA}, 0}, {2, {0xF2, 0xFB}, 32}, {5, {0xF2, 0xFB}, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE("song from position " + std::to_string(c.start));
    const auto log = PlayFor(150ms, kv::PLAY_SONG, 120, 4, c.start);
    ASSERT_GT(log.size(), c.opening.size());
    for (std::size_t i = 0; i < c.opening.size(); ++i) EXPECT_EQ(log[i].message.bytes[0], c.opening[i]);
    EXPECT_TRUE(Is(log[c.opening.size()], 0xF8)) << "the first clock follows at once";
    if (c.opening[0] == 0xF2) {
      // The position travels as two 7-bit halves, low half first: 80 arrives as 80 and 0.
      EXPECT_EQ(log[0].message.bytes[1] | (log[0].message.bytes[2] << 7), c.sixteenths);
    }
    EXPECT_TRUE(Is(log.back(), 0xFC));
  }
}

TEST_F(MidiClockOut, TheEndOfASongSendsStopAfterItsLastNotes) {
  Store("Clock Out", "ON");
  // Only the first slot holds a pattern; -1 in the rest lets the song end after it.
  doc.songVector.fill(-1);
  doc.songVector[0] = 1;
  kv::FillSongPlayBuffer(doc);
  // One pattern of 4 beats at 350 BPM and 2 divisions: the song ends by itself after 686 ms.
  const auto log = PlayFor(1200ms, kv::PLAY_SONG, 350, 2);
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 1000ms));
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Is(log.back(), 0xFC));
  // PlayFor still calls KVSTOPPLAY at 1200 ms, long after the song has ended; that call must not
  // send a second Stop.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& r) { return Is(r, 0xFC); }), 1);
  for (const auto& r : log) EXPECT_LE(r.dueNs, log.back().dueNs);
}

TEST_F(MidiClockOut, WithoutTheKeyNoClockMessageGoesOutAndTheStepsKeepTheirTimes) {
  for (const char* setting : {static_cast<const char*>(nullptr), "OFF"}) {
    // Removing the profile also drops the output name, so it is stored again. The first round then
    // runs with no Clock Out key, the second with OFF.
    std::remove(kv::ProfilePath().c_str());
    Store("Output", kv::kLoopbackOutputName);
    if (setting) Store("Clock Out", setting);
    const auto log = PlayFor(300ms, kv::PLAY_PATTERN, 120, 7);
    ASSERT_FALSE(log.empty());
    const double stepNs = 60e9 / (120 * 7.0);
    int steps = 0;
    for (const auto& r : log) {
      EXPECT_LT(r.message.bytes[0], 0xF0) << "a system message without clock out";
      if (Is(r, 0xB9)) {
        // With no Start to count from, the epoch is the zero, and the first step is due one whole
        // period after it: 71,428,571 ns at 120 BPM and 7 divisions.
        EXPECT_NEAR(static_cast<double>(r.dueNs - epoch), ++steps * stepNs, 2.0) << "step " << steps;
      }
    }
  }
}

TEST_F(MidiClockOut, RecordingSendsClockToo) {
  Store("Clock Out", "ON");
  Store("Input", kv::kLoopbackInputName);
  const auto log = PlayFor(200ms, kv::PLAY_RECORD, 120, 4);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Is(log.front(), 0xFA));
  // Eight clocks at 120 BPM span about 146 ms, which fits well within the 200 ms played.
  EXPECT_GE(std::count_if(log.begin(), log.end(), [](const auto& r) { return Is(r, 0xF8); }), 8);
  EXPECT_TRUE(Is(log.back(), 0xFC));
}

// The timer runs at the least common multiple of the divisions and 24. For 16 divisions that is 48
// ticks a beat, so a step takes 3 ticks and a clock 2. Without clock out each tick is a step and
// ticksPerClock is 0.
TEST(ClockDivision, TheTimerRunsAtARateBothStepsAndClocksDivide) {
  struct Case {
    int divisions;
    bool clockOut;
    int perStep, perClock;
  } cases[] = {{16, false, 1, 0}, {4, true, 6, 1},  {16, true, 3, 2}, {24, true, 1, 1},
               {7, true, 24, 7},  {5, true, 24, 5}, {64, true, 3, 8}, {9, true, 8, 3}};
  for (const auto& c : cases) {
    const auto d = kv::ClockDivisionFor(c.divisions, c.clockOut);
    EXPECT_EQ(d.ticksPerStep, c.perStep) << c.divisions;
    EXPECT_EQ(d.ticksPerClock, c.perClock) << c.divisions;
  }
  EXPECT_EQ(kv::SongPositionSixteenths(0, 4), 0);
  // Position times beats times 4 sixteenths: 3 * 3 * 4 = 36. The next case would reach 19136 and
  // is held at 16383.
  EXPECT_EQ(kv::SongPositionSixteenths(3, 3), 36);
  EXPECT_EQ(kv::SongPositionSixteenths(299, 16), 16383) << "14 bits at most";
}

}  // namespace
