#include "engine/periodic_timer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#endif

namespace kv {

namespace {
// The thread wakes at least this often while waiting, so a stop request is seen promptly even at
// the slowest tempo (3.75 s per tick).
constexpr std::int64_t kStopPollNs = 5'000'000;
// How long before a tick the thread stops sleeping and waits awake (2 % of a core at 10.7 ms).
constexpr std::int64_t kSpinNs = 250'000;
}  // namespace

std::int64_t SteadyNowNs() {
  return ToNanoseconds(SteadyClock::now());
}

void SleepUntilNs(std::int64_t deadlineNs) {
#if defined(__linux__)
  // steady_clock is CLOCK_MONOTONIC with libstdc++ and libc++ on Linux.
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNs / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(deadlineNs % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
#else
  std::this_thread::sleep_until(FromNanoseconds(deadlineNs));
#endif
}

bool RequestRealTimeForThisThread() {
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  // Below JACK's usual process priority, so an in-process synthesizer's audio is never starved.
  param.sched_priority = std::min(sched_get_priority_max(SCHED_FIFO), 60);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
#else
  return false;
#endif
}

PeriodicTimer::~PeriodicTimer() {
  Stop();
}

bool PeriodicTimer::Start(const TickSchedule& schedule, std::int64_t earlyNs, Callback callback, void* user,
                          bool punctual) {
  if (thread_.joinable()) return false;
  schedule_ = schedule;
  earlyNs_ = std::max<std::int64_t>(0, earlyNs);
  punctual_ = punctual;
  callback_ = callback;
  user_ = user;
  stopRequested_.store(false, std::memory_order_relaxed);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PeriodicTimer::Stop() {
  RequestStop();
  if (thread_.joinable() && !IsTimerThread()) {
    thread_.join();
    threadId_.store(std::thread::id(), std::memory_order_release);
  }
}

bool PeriodicTimer::IsTimerThread() const noexcept {
  return threadId_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void PeriodicTimer::Run() {
  threadId_.store(std::this_thread::get_id(), std::memory_order_release);
  realTime_.store(RequestRealTimeForThisThread(), std::memory_order_relaxed);
  for (std::uint64_t k = 1;; ++k) {
    std::int64_t due = schedule_.DueNs(k);
    const std::int64_t wake = due - earlyNs_;
    const std::int64_t spin = punctual_ ? kSpinNs : 0;
    for (;;) {
      if (stopRequested_.load(std::memory_order_acquire)) return;
      const std::int64_t now = SteadyNowNs();
      if (now >= wake - spin) break;
      SleepUntilNs(std::min(wake - spin, now + kStopPollNs));
    }
    // The last stretch is waited out awake: an idle core (or a virtual one) can take a
    // millisecond to wake from a sleep, far longer than this spin costs.
    while (SteadyNowNs() < wake) {
    }
    if (stopRequested_.load(std::memory_order_acquire)) return;
    // After a stall (a suspended machine, a debugger) the ticks go on from now instead of
    // firing every missed one at once; none is skipped, so a song still plays all its steps.
    const std::int64_t late = SteadyNowNs() - wake;
    if (late > std::max(kResyncNs, schedule_.PeriodFloorNs())) {
      schedule_.Reanchor(k, due + late);
      due = schedule_.DueNs(k);
    }
    callback_(user_, k, due);
  }
}

}  // namespace kv
