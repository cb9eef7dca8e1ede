// The periodic timer: exact fractional periods with no drift, and (with generous bounds) the
// real thread: ticks in order near their due times, stops from inside its own callback.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/periodic_timer.h"

namespace {

using namespace std::chrono_literals;

// Checks the schedule's arithmetic against an independent integer calculation, then the timer on
// its real thread. The thread tests pass Record as the callback and a Seen as its user pointer;
// they start the timer, sleep, stop it and compare the recorded ticks with the schedule. Record
// runs on the timer's thread, so Seen is shared under its mutex.
std::int64_t ExactDue(std::uint64_t k, int tempo, int divisions) {
  __extension__ using Wide = __int128;
  // A year of ticks at 121 BPM and 4 divisions is 254,390,400, and that times 60e9 no longer fits
  // in 64 bits.
  const Wide n = static_cast<Wide>(k) * 60'000'000'000LL;
  return static_cast<std::int64_t>(n / (tempo * divisions));
}

TEST(TickSchedule, PeriodsAreExactFractionsOfASecond) {
  struct Case {
    int tempo, divisions;
    std::int64_t firstNs;
  };
  // 121 BPM at 4 divisions is 123.967 ms, not the 123 ms a whole-millisecond timer would give.
  for (const Case c : {Case{121, 4, 123'966'942}, Case{350, 16, 10'714'285}, Case{120, 4, 125'000'000},
                       Case{8, 2, 3'750'000'000}, Case{100, 12, 50'000'000}, Case{97, 7, 88'365'243}}) {
    // The expected values are cut, not rounded to nearest: 60e9 / (350 * 16) is 10,714,285.7 and
    // gives 10,714,285.
    const auto s = kv::TickSchedule::ForTempo(0, c.tempo, c.divisions);
    EXPECT_EQ(s.DueNs(1), c.firstNs) << c.tempo << " x " << c.divisions;
  }
}

TEST(TickSchedule, NoDriftOverAnyLengthOfPlayback) {
  struct Case {
    int tempo, divisions;
  };
  for (const Case c : {Case{121, 4}, Case{350, 16}, Case{97, 7}, Case{8, 2}}) {
    const auto s = kv::TickSchedule::ForTempo(1000, c.tempo, c.divisions);
    const std::uint64_t perMinute = static_cast<std::uint64_t>(c.tempo) * static_cast<std::uint64_t>(c.divisions);
    // Five minutes, a day and a year of ticks.
    for (std::uint64_t k : {perMinute * 5, perMinute * 60 * 24, perMinute * 60 * 24 * 365}) {
      EXPECT_EQ(s.DueNs(k) - 1000, ExactDue(k, c.tempo, c.divisions))
          << c.tempo << " x " << c.divisions << " tick " << k;
    }
    // Adding up a period cut to 123,966,942 ns would end the 2420 ticks of 121 BPM and 4 divisions
    // 360 ns short.
    EXPECT_EQ(s.DueNs(perMinute * 5) - 1000, 300'000'000'000LL) << "five minutes of ticks end at five minutes";
  }
}

TEST(TickSchedule, ReanchoringMovesTheStartAndKeepsThePeriod) {
  auto s = kv::TickSchedule::ForTempo(0, 121, 4);
  // Puts tick 10 half a second later; the distance to tick 11 must stay what it was, to the
  // nanosecond.
  s.Reanchor(10, s.DueNs(10) + 500'000'000);
  EXPECT_EQ(s.DueNs(10), ExactDue(10, 121, 4) + 500'000'000);
  EXPECT_EQ(s.DueNs(11) - s.DueNs(10), ExactDue(11, 121, 4) - ExactDue(10, 121, 4));
}

// What Record has seen, one entry per tick in each vector. A stopAt of 0 means no stop, as ticks
// count from 1; any other value needs `timer` set as well.
struct Seen {
  std::mutex mutex;
  std::vector<std::uint64_t> ticks;
  std::vector<std::int64_t> due, at;
  kv::PeriodicTimer* timer = nullptr;
  std::uint64_t stopAt = 0;
};

void Record(void* user, std::uint64_t tick, std::int64_t dueNs) {
  auto* seen = static_cast<Seen*>(user);
  // Taken before the lock, so that waiting for the mutex does not count as lateness.
  const std::int64_t now = kv::SteadyNowNs();
  std::lock_guard lock(seen->mutex);
  seen->ticks.push_back(tick);
  seen->due.push_back(dueNs);
  seen->at.push_back(now);
  // Only a request: this runs on the timer's own thread, which cannot join itself.
  if (seen->stopAt && tick == seen->stopAt) seen->timer->RequestStop();
}

TEST(PeriodicTimer, TicksComeInOrderNearTheirDueTimes) {
  Seen seen;
  kv::PeriodicTimer timer;
  const std::int64_t start = kv::SteadyNowNs();
  const auto schedule = kv::TickSchedule::ForTempo(start, 350, 16);
  ASSERT_TRUE(timer.Start(schedule, 0, &Record, &seen));
  std::this_thread::sleep_for(300ms);
  timer.Stop();
  std::lock_guard lock(seen.mutex);
  // The period is 10.71 ms, so about 28 ticks are due in 300 ms; the bounds leave room for a busy
  // machine.
  ASSERT_GE(seen.ticks.size(), 20u);
  ASSERT_LE(seen.ticks.size(), 30u);
  for (std::size_t i = 0; i < seen.ticks.size(); ++i) {
    EXPECT_EQ(seen.ticks[i], i + 1);
    EXPECT_EQ(seen.due[i], schedule.DueNs(i + 1));
    EXPECT_GE(seen.at[i], seen.due[i]);
    EXPECT_LT(seen.at[i] - seen.due[i], 50'000'000) << "tick " << i + 1 << " very late";
  }
}

TEST(PeriodicTimer, TicksComeEarlyByTheLookahead) {
  Seen seen;
  kv::PeriodicTimer timer;
  // The first tick is due after 10.7 ms, already inside the 20 ms lookahead, so it can be called
  // at once.
  ASSERT_TRUE(timer.Start(kv::TickSchedule::ForTempo(kv::SteadyNowNs(), 350, 16), 20'000'000, &Record, &seen));
  std::this_thread::sleep_for(150ms);
  timer.Stop();
  std::lock_guard lock(seen.mutex);
  ASSERT_GE(seen.ticks.size(), 5u);
  for (std::size_t i = 0; i < seen.ticks.size(); ++i) {
    EXPECT_GE(seen.at[i], seen.due[i] - 20'000'000);
    EXPECT_LT(seen.at[i], seen.due[i]) << "called after its due time despite the lookahead";
  }
}

TEST(PeriodicTimer, AStopFromInsideTheCallbackEndsTheTicksWithoutJoiningItself) {
  Seen seen;
  kv::PeriodicTimer timer;
  seen.timer = &timer;
  seen.stopAt = 3;
  ASSERT_TRUE(timer.Start(kv::TickSchedule::ForTempo(kv::SteadyNowNs(), 350, 16), 0, &Record, &seen));
  std::this_thread::sleep_for(150ms);
  {
    std::lock_guard lock(seen.mutex);
    // About 14 ticks would be due in 150 ms, so a list that ends at 3 shows that the request took
    // effect.
    EXPECT_EQ(seen.ticks, (std::vector<std::uint64_t>{1, 2, 3}));
  }
  // Called from the test's thread, and outside the lock, which a running callback might be waiting
  // for.
  timer.Stop();
  EXPECT_FALSE(timer.Joinable());
}

TEST(PeriodicTimer, StopsPromptlyEvenAtTheSlowestTempo) {
  Seen seen;
  kv::PeriodicTimer timer;
  // At 8 BPM and 2 divisions the first tick is due after 3.75 s, so Stop has to break into that
  // wait to return within 200 ms.
  ASSERT_TRUE(timer.Start(kv::TickSchedule::ForTempo(kv::SteadyNowNs(), 8, 2), 0, &Record, &seen));
  std::this_thread::sleep_for(20ms);
  const auto before = std::chrono::steady_clock::now();
  timer.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
  std::lock_guard lock(seen.mutex);
  EXPECT_TRUE(seen.ticks.empty());
}

}  // namespace
