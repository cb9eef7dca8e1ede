// The frame grid on the real stack: a playback on a JACK port lands every step and every MIDI clock
// on the exact frame grid from its origin, with jackd2's own sequencer (which counts frames in its
// process callback) beside it in the same run as the reference. Each case starts a server of its
// own and plays at once, so the server's clock estimate has not settled: 64, 256 and 1024 frames,
// synchronous and asynchronous, idle and with every core busy. After the server stalls, the grid
// goes on where it was and nothing comes in a burst. (This server's frame counter stands still
// while it is stopped, so the music pauses with everything else in the graph; where a counter runs
// on, as after an xrun on a sound card, the skipping of late steps is shown by the engine's tests
// with a frame clock of their own.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "document/document.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/playback.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/engine/busy_machine.h"
#include "tests/engine/frame_grid_check.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/engine/midi_settings.h"
#include "tests/engine/reference_sequencer.h"

namespace {

using namespace std::chrono_literals;
using kvtest::IsStep;

constexpr int kReferenceLoop = 6000;  // one step at 120 BPM and 4 divisions

bool IsReferenceNote(const kv::MidiMessage& m) {
  return m.bytes[0] == 0x90 && m.bytes[2] > 0;
}

// How a kind of event lies on the grid: how many came, the worst distance from its tick, how many
// came nearest a tick that is not theirs, whether each came on a later tick than the one before
// (none twice, none out of order), and how many came as a missed turn of an asynchronous server
// does it: a client that misses its turn in a cycle has that cycle's events go at the start of the
// next one (less than a cycle late, at the cycle's first frame), and a monitor that misses its turn
// reads the events a whole number of cycles late at their offsets.
struct OnGrid {
  int count = 0;
  int misplaced = 0;
  int missedTurns = 0;
  std::int64_t worst = 0;
  bool ascending = true;
  std::int64_t lastTick = -1;
  // Events of this kind fall on ticks 1, 1 + n, 1 + 2n, ...: the first tick after the origin and
  // every n-th after it.
  void Add(const kvtest::ExactGrid& grid, const kvtest::Arrival& a, std::int64_t n, bool countMissedTurns) {
    const auto nearest = grid.NearestTick(static_cast<std::int64_t>(a.frame));
    misplaced += ((nearest.tick - 1) % n + n) % n != 0;
    const bool missedTurn = (a.frame == a.cycleFrame && nearest.error > 0 && nearest.error < a.cycleFrames) ||
                            (nearest.error > 0 && nearest.error % a.cycleFrames == 0);
    if (countMissedTurns && missedTurn) {
      ++missedTurns;
    } else {
      worst = std::max(worst, std::abs(nearest.error));
    }
    ascending = ascending && nearest.tick > lastTick;
    lastTick = nearest.tick;
    ++count;
  }
};

class JackGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(kv::ProfilePath().c_str());
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
    for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(0, 0, c, 100);
  }
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
  }
  std::int16_t Play(int tempo, int divisions) {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), static_cast<std::int16_t>(divisions),
                      static_cast<std::int16_t>(tempo), kv::PLAY_PATTERN, &doc.currentPattern, 10, 4,
                      doc.stepTable.data(), doc.songPlayBuffer.data(), 0);
  }
  kv::Document doc;
};

struct GridCase {
  const char* name;
  int period;
  bool synchronous;
  bool busy;
  int tempo;
  int divisions;
};

// One run of a case: how the reference and our steps and clocks lay on their grids.
struct GridRun {
  int references = 0, referenceMissedTurns = 0;
  std::int64_t referenceWorst = 0;
  OnGrid steps, clocks;
  // The reference kept its loop to the frame. An asynchronous server may make it miss a turn now
  // and then, as it may ours: one note a cycle late counts twice (its interval and the next one),
  // and more than that voids the run.
  bool ReferenceExact() const { return referenceWorst <= 1 && referenceMissedTurns <= 2; }
};

class JackFrameGrid : public JackGridTest, public ::testing::WithParamInterface<GridCase> {
 protected:
  GridRun RunCase(const GridCase& c);
};

GridRun JackFrameGrid::RunCase(const GridCase& c) {
  GridRun run;
  kvtest::JackServer server(c.period, c.synchronous);
  EXPECT_TRUE(server.Running()) << "no JACK server: " << server.Error();
  if (!server.Running()) return run;
  std::optional<kvtest::BusyMachine> busy;
  if (c.busy) busy.emplace();
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::ReferenceSequencer reference("KvTest reference", kReferenceLoop);
  EXPECT_TRUE(reference.Error().empty()) << reference.Error();
  EXPECT_TRUE(monitor.ConnectFrom(reference.PortName()));
  kvtest::StoreMidiSetting("Output", monitor.PortName());
  kvtest::StoreMidiSetting("Clock Out", "ON");
  EXPECT_EQ(Play(c.tempo, c.divisions), 1);
  const kv::EngineState& s = kv::Engine();
  const kvtest::ExactGrid grid{s.originFrame.load(), c.tempo, c.divisions * s.ticksPerStep.load()};
  const int perStep = s.ticksPerStep.load(), perClock = s.ticksPerClock.load();
  std::this_thread::sleep_for(1500ms);
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  std::int64_t lastReference = -1;
  for (const auto& a : monitor.Arrivals()) {
    const auto frame = static_cast<std::int64_t>(a.frame);
    if (IsReferenceNote(a.message)) {
      // The reference counts the frames of the cycles it is given: a missed turn moves the rest.
      const std::int64_t off = lastReference >= 0 ? std::abs(frame - lastReference - kReferenceLoop) : 0;
      if (!c.synchronous && off > 0 && off % a.cycleFrames == 0) {
        ++run.referenceMissedTurns;
      } else {
        run.referenceWorst = std::max(run.referenceWorst, off);
      }
      lastReference = frame;
      ++run.references;
    } else if (IsStep(a.message)) {
      run.steps.Add(grid, a, perStep, !c.synchronous);
    } else if (a.message.bytes[0] == 0xF8) {
      run.clocks.Add(grid, a, perClock, !c.synchronous);
    }
  }
  std::printf(
      "%s: reference %d notes, worst %lld frames off its loop, %d missed turns; ours %d steps, %d clocks, "
      "worst %lld / %lld frames off the grid, %d missed turns\n",
      c.name, run.references, static_cast<long long>(run.referenceWorst), run.referenceMissedTurns, run.steps.count,
      run.clocks.count, static_cast<long long>(run.steps.worst), static_cast<long long>(run.clocks.worst),
      run.steps.missedTurns + run.clocks.missedTurns);
  return run;
}

TEST_P(JackFrameGrid, StepsAndClocksLandOnTheExactGridBesideTheReference) {
  const GridCase c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the engine and the test's monitor run several times slower: on an
  // asynchronous server with a cycle of 1.3 ms the reference misses turns in every run, and the
  // case shows nothing about the output. The normal build runs it.
  if (!c.synchronous && c.period == 64) GTEST_SKIP() << "64 frames on an asynchronous server: the normal build's case";
#endif
  // Our output is held to the grid in a run where the reference is exact. A synchronous server
  // waits for every client, so the reference always is; an asynchronous one may cost a client its
  // turn now and then, at 64 frames (a cycle of 1.3 ms) in most runs on a shared machine: up to
  // eight runs, of 1.5 s each.
  GridRun run;
  for (int attempt = 0; attempt < (c.synchronous ? 1 : 8); ++attempt) {
    run = RunCase(c);
    if (HasFailure() || run.ReferenceExact()) break;
  }
  ASSERT_FALSE(HasFailure());
  EXPECT_GE(run.references, 8) << "the reference sequencer played too little";
  ASSERT_TRUE(run.ReferenceExact()) << "the reference itself was off its grid in every run: the server lost frames";
  // A turn missed now and then on an asynchronous server is the server's doing; more than one event
  // in twenty would be ours.
  const OnGrid& steps = run.steps;
  const OnGrid& clocks = run.clocks;
  EXPECT_LE(20 * (steps.missedTurns + clocks.missedTurns), steps.count + clocks.count);
  const double seconds = 1.5 - 0.3;  // less the lookahead, the first period and a slow start
  EXPECT_GE(steps.count, static_cast<int>(seconds * c.tempo * c.divisions / 60));
  EXPECT_GE(clocks.count, static_cast<int>(seconds * c.tempo * 24 / 60));
  EXPECT_TRUE(steps.ascending && clocks.ascending) << "an event came twice or out of order";
  EXPECT_EQ(steps.misplaced + clocks.misplaced, 0) << "an event came on another's tick";
  EXPECT_LE(steps.worst, 1) << "a step missed its frame";
  EXPECT_LE(clocks.worst, 1) << "a clock missed its frame";
}

INSTANTIATE_TEST_SUITE_P(Servers, JackFrameGrid,
                         ::testing::Values(GridCase{"p64_sync", 64, true, false, 120, 4},
                                           GridCase{"p256_sync", 256, true, false, 120, 4},
                                           GridCase{"p1024_sync", 1024, true, false, 120, 4},
                                           GridCase{"p64_async", 64, false, false, 120, 4},
                                           GridCase{"p256_async", 256, false, false, 120, 4},
                                           GridCase{"p1024_async", 1024, false, false, 120, 4},
                                           GridCase{"p256_sync_busy", 256, true, true, 120, 4},
                                           GridCase{"p1024_async_busy", 1024, false, true, 120, 4},
                                           // A period of no whole number of frames: 5950.4 per step, 992.6 per clock.
                                           GridCase{"p256_sync_121bpm_7div", 256, true, false, 121, 7}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(JackGridTest, AfterAStalledServerTheStepsGoOnOnTheirGridWithoutABurst) {
  kvtest::JackServer server(256, true);
  ASSERT_TRUE(server.Running()) << "no JACK server: " << server.Error();
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::StoreMidiSetting("Output", monitor.PortName());
  ASSERT_EQ(Play(240, 4), 1);  // a step every 3000 frames
  const kvtest::ExactGrid grid{kv::Engine().originFrame.load(), 240, 4};
  std::this_thread::sleep_for(800ms);
  const std::size_t before = monitor.Arrivals().size();
  server.Stall(1500);
  std::this_thread::sleep_for(1200ms);
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  const auto got = monitor.Arrivals();
  int steps = 0, offGrid = 0, sameCycle = 0;
  std::int64_t lastTick = -1, lastCycle = -1, skipped = 0;
  for (const auto& a : got) {
    if (!IsStep(a.message)) continue;
    ++steps;
    const auto nearest = grid.NearestTick(static_cast<std::int64_t>(a.frame));
    // The step that was under way when the server went on may come late, at the first frame of the
    // cycle; every other one is on its frame.
    if (nearest.error != 0) {
      ++offGrid;
      EXPECT_EQ(a.frame, a.cycleFrame) << "a late step goes at the cycle's first frame";
    }
    if (lastTick >= 0 && nearest.tick - lastTick > 1) skipped += nearest.tick - lastTick - 1;
    sameCycle += static_cast<std::int64_t>(a.cycleFrame) == lastCycle;
    lastTick = nearest.tick;
    lastCycle = static_cast<std::int64_t>(a.cycleFrame);
  }
  std::printf("stalled server: %d steps, %lld skipped, %d off the grid\n", steps, static_cast<long long>(skipped),
              offGrid);
  EXPECT_GT(got.size(), before) << "the playback did not go on after the stall";
  EXPECT_LE(offGrid, 1) << "more than the one step under way came late";
  EXPECT_EQ(sameCycle, 0) << "two steps came in one cycle: a burst";
}

}  // namespace
