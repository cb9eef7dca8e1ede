// The frame grid and the playback that keeps time by a JACK server's frames, against a frame clock
// of the test's own: the grid is exact over any length and at any tempo, the origin is the first
// cycle after the lookahead, ticks go out a lookahead ahead with their frames, a stalled server
// holds them back, and after the counter has run on past them the late steps are skipped and the
// playback goes on on its grid.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/frame_grid.h"
#include "engine/frame_playback.h"
#include "engine/periodic_timer.h"
#include "engine/seq_locked.h"
#include "tests/engine/engine_test_support.h"

namespace {

using kv::FrameGrid;

TEST(FrameGrid, EveryTickIsExactFromTheAnchorHoweverFarAndBackToItsTick) {
  // 121 BPM at 4 divisions and 48 kHz: 5950.413... frames per tick.
  const FrameGrid grid = FrameGrid::ForTempo(1000, 0, 48000, 121'000, 4);
  struct Case {
    std::int64_t tick, frame;
  } cases[] = {
      {0, 1000},
      {1, 6950},
      {2, 12900},
      {121, 1000 + 720000},
      {-1, 1000 - 5951},
      // A day of playing, where an added-up period would be off by thousands of frames.
      {121LL * 4 * 60 * 24, 1000 + 48000LL * 3600 * 24},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grid.FrameOf(c.tick), c.frame) << "tick " << c.tick;
    EXPECT_EQ(grid.FirstTickAtOrAfter(c.frame), c.tick) << "frame " << c.frame;
    EXPECT_EQ(grid.FirstTickAtOrAfter(c.frame + 1), c.tick + 1) << "frame " << c.frame + 1;
  }
}

TEST(FrameGrid, ATempoChangeTakesEffectAtItsTickWithoutMovingIt) {
  const FrameGrid slow = FrameGrid::ForTempo(0, 0, 48000, 120'000, 24);  // 1000 frames per tick
  const FrameGrid fast = slow.WithPeriodFrom(10, 48000LL * 60'000, 150'000LL * 24);
  EXPECT_EQ(fast.FrameOf(10), slow.FrameOf(10));
  EXPECT_EQ(fast.FrameOf(11), 10'800);
  EXPECT_EQ(fast.FrameOf(15), 14'000);
}

// A JACK output as the playback sees it: the cycle the test says it ran last, and every message.
class TestFrameClock final : public kv::FrameClock {
 public:
  struct Sent {
    kv::MidiMessage message;
    std::int64_t frame;
    bool droppable;
  };
  kv::FrameCycle LastCycle() const noexcept override { return cycle; }
  void SendAtFrame(const kv::MidiMessage& message, std::int64_t frame, kv::FrameBase,
                   bool droppable) noexcept override {
    sent.push_back({message, frame, droppable});
  }
  void SetLateLimit(std::int64_t frames) noexcept override { lateLimit = frames; }
  void DropTransportMessages() noexcept override {}
  // The server has just begun the cycle that starts at `frame` (256 frames at 48 kHz).
  void RunCycleAt(std::int64_t frame) { cycle = {frame, kv::SteadyNowNs(), 5'333'333, 256, 48000}; }

  kv::FrameCycle cycle;
  std::vector<Sent> sent;
  std::int64_t lateLimit = 0;
};

class FramePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Configure(4, 4, 10);
    rig.state.tempo.store(120);  // 6000 frames per step
    rig.state.ticksPerStep.store(1);
    rig.state.ticksPerClock.store(0);
    rig.state.playing.store(1);
    for (int c = 0; c < 16; ++c) rig.doc.store.Set(0, 0, c, static_cast<std::uint8_t>(1 + c));
    clock.RunCycleAt(48'000);
  }
  // The steps sent: each All Notes Off's frame, with the column its note names.
  struct Step {
    std::int64_t frame;
    int column;
  };
  std::vector<Step> Steps() const {
    std::vector<Step> steps;
    for (std::size_t i = 0; i + 1 < clock.sent.size(); ++i)
      if (clock.sent[i].message.bytes[1] == 123)
        steps.push_back({clock.sent[i].frame, clock.sent[i + 1].message.bytes[2] - 1});
    return steps;
  }

  kvtest::EngineRig rig;
  TestFrameClock clock;
  kv::FramePlayback playback;
};

TEST_F(FramePlaybackTest, TheOriginIsTheFirstCycleAfterTheLookaheadAndTicksGoOutALookaheadAhead) {
  ASSERT_TRUE(playback.Begin(rig.state, clock, 100'000'000, false));
  const std::int64_t origin = rig.state.originFrame.load();
  // 100 ms are 4800 frames: the first cycle at or after 52800 begins 19 cycles after 48000.
  EXPECT_EQ(origin, 48'000 + 19 * 256);
  EXPECT_EQ(clock.lateLimit, 6000) << "one step";
  playback.Poll(rig.state);
  EXPECT_TRUE(clock.sent.empty()) << "the first step is one step after the origin, beyond the lookahead";
  clock.RunCycleAt(origin + 6000 - 4800);  // the first step now lies a lookahead ahead
  playback.Poll(rig.state);
  clock.RunCycleAt(origin + 3 * 6000 - 4800);
  playback.Poll(rig.state);
  const auto steps = Steps();
  ASSERT_EQ(steps.size(), 3u);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k].frame, origin + 6000 * static_cast<std::int64_t>(k + 1));
    EXPECT_EQ(steps[k].column, static_cast<int>(k));
  }
  EXPECT_TRUE(clock.sent.front().droppable) << "notes may be left out when hopelessly late";
}

TEST_F(FramePlaybackTest, AStalledServerHoldsTheTicksBackAtItsLastCycle) {
  ASSERT_TRUE(playback.Begin(rig.state, clock, 100'000'000, false));
  // The server's last cycle was a second ago and none came since.
  clock.cycle.startNs -= 1'000'000'000;
  for (int poll = 0; poll < 10; ++poll) playback.Poll(rig.state);
  for (const auto& s : Steps()) EXPECT_LE(s.frame, clock.cycle.firstFrame + 2 * 256 + 4800);
}

TEST_F(FramePlaybackTest, AfterTheCounterRanOnTheLateStepsAreSkippedAndTheGridStays) {
  ASSERT_TRUE(playback.Begin(rig.state, clock, 100'000'000, false));
  const std::int64_t origin = rig.state.originFrame.load();
  clock.RunCycleAt(origin + 2 * 6000 - 4800);
  playback.Poll(rig.state);  // steps 0 and 1 go out
  // The counter runs on by ten steps and a half while the playback is held up (an xrun on a card,
  // a starved process): step 11 is half a step late, steps 2 to 10 more than a step.
  clock.RunCycleAt(origin + 12 * 6000 - 3000);
  playback.Poll(rig.state);
  const auto steps = Steps();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[1].frame, origin + 2 * 6000);
  EXPECT_EQ(steps[2].frame, origin + 11 * 6000) << "the first step not more than a step late comes next";
  EXPECT_EQ(steps[2].column, 10) << "it plays the column where the grid now is";
  for (std::size_t k = 3; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k].frame, steps[k - 1].frame + 6000) << "on the same grid";
    EXPECT_EQ(steps[k].column, (steps[k - 1].column + 1) % 16);
  }
}

TEST_F(FramePlaybackTest, ASongSkippedPastItsEndStops) {
  rig.doc.songPlayBuffer.fill(-1);
  rig.doc.songPlayBuffer[0] = 0;
  rig.doc.songPlayBuffer[1] = 0;
  rig.state.songPos.store(0);
  ASSERT_TRUE(playback.Begin(rig.state, clock, 100'000'000, true));
  clock.RunCycleAt(rig.state.originFrame.load() + 40 * 6000);  // past both passes of 16 steps
  playback.Poll(rig.state);
  EXPECT_EQ(rig.state.playing.load(), 0) << "the song ended while the playback was held up";
}

// What a JACK process callback publishes each cycle is read whole on other threads, never half of
// one cycle and half of the next.
TEST(SeqLocked, AReaderNeverSeesAValueHalfWritten) {
  struct Four {
    std::int64_t a, b, c, d;
  };
  kv::SeqLocked<Four> shared;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::int64_t n = 1; n <= 200'000; ++n) shared.Write({n, n, n, n});
    done.store(true);
  });
  int torn = 0, reads = 0;
  while (!done.load()) {
    const Four f = shared.Read();
    torn += f.a != f.b || f.b != f.c || f.c != f.d;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(shared.Read().d, 200'000);
}

}  // namespace
