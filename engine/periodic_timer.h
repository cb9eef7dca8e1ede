// The periodic timer of a playback: one thread that calls back at absolute deadlines on the steady
// clock. Tick k (from 1) is due at start + k x period, where the period is an exact fraction of a
// second, so no rounding accumulates over any length of playback.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/midi_message.h"

namespace kv {

// Due times of a schedule whose period is numeratorNs / denominator nanoseconds.
class TickSchedule {
 public:
  TickSchedule() = default;
  TickSchedule(std::int64_t startNs, std::int64_t numeratorNs, std::int64_t denominator)
      : startNs_(startNs), numerator_(numeratorNs), denominator_(denominator) {}
  // For a playback: 60 s / (tempo x divisions per beat).
  static TickSchedule ForTempo(std::int64_t startNs, int tempo, int divisionsPerBeat) {
    return TickSchedule(startNs, 60'000'000'000LL, static_cast<std::int64_t>(tempo) * divisionsPerBeat);
  }
  // The due time of tick k, rounded down to the nanosecond; computed from the start every time,
  // without overflow for any tick count a playback reaches.
  std::int64_t DueNs(std::uint64_t k) const {
    const auto d = static_cast<std::uint64_t>(denominator_);
    const auto n = static_cast<std::uint64_t>(numerator_);
    return startNs_ + static_cast<std::int64_t>((k / d) * n + ((k % d) * n) / d);
  }
  std::int64_t StartNs() const { return startNs_; }
  std::int64_t PeriodFloorNs() const { return numerator_ / denominator_; }
  // Moves the start so that tick k falls at `dueNs` (after a stall), keeping the period.
  void Reanchor(std::uint64_t k, std::int64_t dueNs) { startNs_ += dueNs - DueNs(k); }

 private:
  std::int64_t startNs_ = 0;
  std::int64_t numerator_ = 1;
  std::int64_t denominator_ = 1;
};

class PeriodicTimer {
 public:
  // Timer thread: tick k (from 1) of the schedule, due at `dueNs`.
  using Callback = void (*)(void* user, std::uint64_t tick, std::int64_t dueNs);

  PeriodicTimer() = default;
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // UI thread. Starts the thread; each tick is called `early` before it is due (devices that take
  // time stamps get their messages ahead). The thread asks for real-time priority and 1 ns timer
  // slack and goes on at normal priority where the system refuses. Without `punctual` it only
  // sleeps (for polls, whose exact moment does not matter), else it waits the last stretch awake.
  bool Start(const TickSchedule& schedule, std::int64_t earlyNs, Callback callback, void* user, bool punctual = true);
  // Any thread but the timer's own. Ends the ticks and joins the thread.
  void Stop();
  // Any thread, the callback included: no further tick starts. Join later with Stop.
  void RequestStop() noexcept { stopRequested_.store(true, std::memory_order_release); }
  bool IsTimerThread() const noexcept;
  bool Joinable() const { return thread_.joinable(); }
  // Whether the system granted real-time scheduling to the running thread (for reports).
  bool RealTime() const noexcept { return realTime_.load(std::memory_order_relaxed); }

  // How late a tick may start before the schedule is moved on instead of catching up in a burst.
  static constexpr std::int64_t kResyncNs = 200'000'000;

 private:
  void Run();

  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> realTime_{false};
  TickSchedule schedule_;
  std::int64_t earlyNs_ = 0;
  bool punctual_ = true;
  Callback callback_ = nullptr;
  void* user_ = nullptr;
};

// Steady clock now, in ns.
std::int64_t SteadyNowNs();

// Sleeps until the steady clock reaches `deadlineNs` (absolute, so no drift from wake-up delays).
void SleepUntilNs(std::int64_t deadlineNs);

// Asks for SCHED_FIFO and 1 ns timer slack for the calling thread; answers whether real-time
// scheduling was granted. Silently does nothing where the system refuses.
bool RequestRealTimeForThisThread();

}  // namespace kv
