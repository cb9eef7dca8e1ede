// Where a due time falls in a JACK cycle, from JACK's cycle times, and the time of an input frame.
#include <gtest/gtest.h>

#include "engine/cycle_placement.h"
#include "engine/jack_cycle_clock.h"

namespace {

using kv::JackCycleClock;

// A cycle of 256 frames at 48 kHz that starts at 1 s of JACK's clock; the steady clock reads
// 5 s when JACK's reads 1.000100 s.
JackCycleClock Cycle256() {
  return JackCycleClock::FromCycle(1'000'000, 1'005'333, 256, 48000, 5'000'100'000, 1'000'100);
}

TEST(JackCycleClock, ADueTimeGoesToTheFrameItFallsInAndAPastOneToFrameZero) {
  const JackCycleClock c = Cycle256();
  EXPECT_EQ(c.startNs, 5'000'000'000);
  struct Case {
    std::int64_t ns;
    std::int64_t frame;
  } cases[] = {
      {4'990'000'000, 0},    // long past: at once
      {5'000'000'000, 0},    // the first frame
      {5'000'020'000, 0},    // within the first frame (20.8 us)
      {5'000'020'900, 1},    // the second
      {5'002'666'500, 128},  // the middle of the cycle
      {5'005'320'000, 255},  // the last frame
      {5'005'333'000, 256},  // the next cycle's first frame: not this cycle
      {9'000'000'000, 256},  // far ahead: not this cycle, no overflow
  };
  for (const auto& k : cases) EXPECT_EQ(c.FrameOf(k.ns), k.frame) << k.ns;
}

TEST(JackCycleClock, AnInputFrameIsStampedWithItsOwnTime) {
  const JackCycleClock c = Cycle256();
  EXPECT_EQ(c.TimeOf(0), 5'000'010'416);  // the middle of the first frame
  EXPECT_EQ(c.TimeOf(128), 5'002'676'916);
  for (std::uint32_t f : {0u, 1u, 100u, 255u}) EXPECT_EQ(c.FrameOf(c.TimeOf(f)), f);
}

TEST(JackCycleClock, AnyPeriodAndSampleRateMapsByTheCycleItself) {
  // 2048 frames at 44.1 kHz: 46.44 ms.
  const JackCycleClock c = JackCycleClock::FromCycle(2'000'000, 2'046'440, 2048, 44100, 2'000'000'000, 2'000'000);
  EXPECT_EQ(c.FrameOf(2'023'220'000), 1024);
  EXPECT_EQ(c.FrameOf(2'046'440'000), 2048);
}

TEST(JackCycleClock, AnImplausibleEstimateOfTheNextCycleFallsBackToTheNominalLength) {
  // After a late wake-up JACK's next-cycle estimate can lie behind the current start.
  for (std::uint64_t next : {999'000ULL, 1'000'000ULL, 1'000'100ULL, 1'900'000ULL}) {
    const JackCycleClock c = JackCycleClock::FromCycle(1'000'000, next, 256, 48000, 5'000'000'000, 1'000'000);
    EXPECT_EQ(c.lengthNs, 5'333'333) << next;
    EXPECT_EQ(c.FrameOf(5'002'666'667), 128) << next;
  }
}

// Where the JACK output puts a held message in the cycle it runs: a cycle of 256 frames that starts
// at server frame 10000, with the transport at frame 500 and a late limit of one step (6000).
TEST(CyclePlacement, FramesGoWhereTheyFallLateOnesAtOnceAndHopelesslyLateOnesNowhere) {
  using kv::HeldMessage;
  using kv::MessageTiming;
  using kv::Placement;
  using kv::TransportMotion;
  kv::CycleView cycle{Cycle256(), 10'000, TransportMotion::Rolling, 500, 3, 6000};
  struct Case {
    const char* what;
    HeldMessage message;
    TransportMotion transport;
    Placement::Fate fate;
    std::int64_t offset;
  } cases[] = {
      {"a server frame in this cycle",
       {{}, 10'100, MessageTiming::ServerFrame, true, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       100},
      {"one in a later cycle",
       {{}, 10'256, MessageTiming::ServerFrame, true, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       256},
      {"a step late: at once",
       {{}, 4'000, MessageTiming::ServerFrame, true, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       0},
      {"more than a step late: left out",
       {{}, 3'999, MessageTiming::ServerFrame, true, 0},
       TransportMotion::Stopped,
       Placement::Fate::Drop,
       0},
      {"late but not to be left out (Start, Stop, an echo)",
       {{}, 1, MessageTiming::ServerFrame, false, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       0},
      {"past the counter's 32 bits",
       {{}, (std::int64_t{1} << 32) + 10'010, MessageTiming::ServerFrame, true, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       10},
      {"a transport frame while rolling",
       {{}, 600, MessageTiming::TransportFrame, true, 3},
       TransportMotion::Rolling,
       Placement::Fate::Place,
       100},
      {"a transport frame while starting: held",
       {{}, 600, MessageTiming::TransportFrame, true, 3},
       TransportMotion::Starting,
       Placement::Fate::Wait,
       0},
      {"a transport frame once stopped: left out",
       {{}, 600, MessageTiming::TransportFrame, false, 3},
       TransportMotion::Stopped,
       Placement::Fate::Drop,
       0},
      {"a transport frame of a place left behind",
       {{}, 600, MessageTiming::TransportFrame, false, 2},
       TransportMotion::Rolling,
       Placement::Fate::Drop,
       0},
      {"a steady time",
       {{}, 5'002'666'667, MessageTiming::SteadyNs, false, 0},
       TransportMotion::Stopped,
       Placement::Fate::Place,
       128},
  };
  for (const auto& c : cases) {
    cycle.transport = c.transport;
    const Placement at = kv::PlaceInCycle(c.message, cycle);
    EXPECT_EQ(at.fate, c.fate) << c.what;
    EXPECT_EQ(at.offset, c.offset) << c.what;
  }
}

}  // namespace
