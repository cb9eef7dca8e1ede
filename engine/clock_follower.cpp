#include "engine/clock_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/playback.h"
#include "engine/ui_notifier.h"

namespace kv {

namespace {

constexpr int kPeriodIntervals = 6;
constexpr std::int64_t kClocksPerSixteenth = 6;

}  // namespace

void ClockFollower::Reset(std::int64_t unitsPerSecond, bool frames) {
  unitsPerSecond_ = std::max<std::int64_t>(1, unitsPerSecond);
  frames_ = frames;
  for (auto& s : stamps_) s.store(0, std::memory_order_relaxed);
  clocks_.store(0);
  startAt_.store(-1);
  startSixteenths_.store(0);
  songPosition_.store(0);
  startsSeen_.store(0);
  stopSeen_.store(false);
  processed_ = periodNs_ = estimateNs_ = startsHandled_ = 0;
  running_ = tempoShown_ = false;
  runStart_ = runPosition_ = nextStep_ = lastDueNs_ = clocksSinceTempo_ = 0;
}

bool ClockFollower::OnInput(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::int64_t stampNs) noexcept {
  // A stamp of 0 stands for "no clock yet" below; the counters never reach it in practice.
  stampNs = std::max<std::int64_t>(stampNs, 1);
  switch (status) {
    case 0xF8: {
      const std::int64_t i = clocks_.load(std::memory_order_relaxed);
      stamps_[static_cast<std::size_t>(i) % kRing].store(stampNs, std::memory_order_relaxed);
      clocks_.store(i + 1, std::memory_order_release);
      return true;
    }
    case 0xF2:
      songPosition_.store((data1 & 0x7F) | ((data2 & 0x7F) << 7), std::memory_order_relaxed);
      return true;
    case 0xFA:
    case 0xFB:
      // Start plays from the top; Continue from the last Song Position Pointer.
      startSixteenths_.store(status == 0xFA ? 0 : songPosition_.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
      startAt_.store(clocks_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      startsSeen_.fetch_add(1, std::memory_order_release);
      return true;
    case 0xFC:
      stopSeen_.store(true, std::memory_order_release);
      return true;
    default:
      return false;
  }
}

void ClockFollower::ProcessClocks(std::int64_t upTo) {
  // A timer that fell far behind skips what the ring no longer holds.
  processed_ = std::max(processed_, upTo - static_cast<std::int64_t>(kRing) + kPeriodIntervals + 1);
  for (; processed_ < upTo; ++processed_) {
    const std::int64_t i = processed_;
    const std::int64_t stamp = stamps_[static_cast<std::size_t>(i) % kRing].load(std::memory_order_relaxed);
    const std::int64_t k = std::min<std::int64_t>(kPeriodIntervals, i);
    ++clocksSinceTempo_;
    if (k == 0) {
      estimateNs_ = stamp;
      continue;
    }
    // Least squares over clocks i-k .. i, times relative to the newest stamp (small numbers).
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (std::int64_t j = i - k; j <= i; ++j) {
      const double x = static_cast<double>(j - i);
      const double y =
          static_cast<double>(stamps_[static_cast<std::size_t>(j) % kRing].load(std::memory_order_relaxed) - stamp);
      sumX += x;
      sumY += y;
      sumXX += x * x;
      sumXY += x * y;
    }
    const double n = static_cast<double>(k + 1);
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double atNewest = (sumY - slope * sumX) / n;
    if (slope < 1) continue;  // stamps that do not advance: keep the last estimate
    periodNs_ = static_cast<std::int64_t>(std::llround(slope));
    estimateNs_ = std::max(estimateNs_, stamp + static_cast<std::int64_t>(std::llround(atNewest)));
  }
}

void ClockFollower::Begin(EngineState& s, std::int64_t positionSixteenths, bool song) {
  running_ = true;
  runStart_ = startAt_.load(std::memory_order_relaxed);
  runPosition_ = positionSixteenths * kClocksPerSixteenth;
  const int divisions = std::max<int>(1, s.divisionsPerBeat.load(std::memory_order_relaxed));
  // The first step at or after the position.
  nextStep_ = (positionSixteenths * divisions + 3) / 4;
  const std::int64_t steps = LastStepIndex(s) + 1;
  s.stepPos.store(static_cast<int>(nextStep_ % steps), std::memory_order_relaxed);
  if (song) s.songPos.store(static_cast<int>(nextStep_ / steps), std::memory_order_relaxed);
  s.firstTickDone.store(0, std::memory_order_relaxed);
  lastDueNs_ = 0;
  clocksSinceTempo_ = 0;
  tempoShown_ = false;
  if (UiPoster* poster = s.poster.load(std::memory_order_acquire)) poster->PostToFrame(WMU_CLOCK_WAITING, 0, 0);
}

void ClockFollower::End(EngineState& s, int error) {
  running_ = false;
  if (error) Notifier().PushError(error);
  if (auto stop = s.stop.load(std::memory_order_acquire)) stop(s);
}

void ClockFollower::Poll(EngineState& s, std::int64_t nowNs, std::int64_t lookaheadNs, bool song) {
  // (In the follower's units: ns of the steady clock, or frames.)
  ProcessClocks(clocks_.load(std::memory_order_acquire));
  const std::int64_t starts = startsSeen_.load(std::memory_order_acquire);
  if (starts != startsHandled_) {
    startsHandled_ = starts;
    if (!running_) Begin(s, startSixteenths_.load(std::memory_order_relaxed), song);
  }
  if (stopSeen_.exchange(false, std::memory_order_acq_rel) && running_) return End(s, 0);
  if (!running_) return;

  const std::int64_t last = processed_ - 1;
  const std::int64_t lastStamp =
      last >= runStart_ ? stamps_[static_cast<std::size_t>(last) % kRing].load(std::memory_order_relaxed) : 0;
  if (lastStamp > 0 && nowNs - lastStamp > Units(kLostNs)) return End(s, kErrorClockLost);
  if (periodNs_ > 0 && last - runStart_ >= kPeriodIntervals) {
    const double bpm = 60.0 * static_cast<double>(unitsPerSecond_) / (24.0 * static_cast<double>(periodNs_));
    if (bpm < 8 || bpm > 350) return End(s, kErrorClockTempo);
    // Once the period is measured, then once a beat.
    if (!tempoShown_ || clocksSinceTempo_ >= 24) {
      tempoShown_ = true;
      clocksSinceTempo_ = 0;
      if (UiPoster* poster = s.poster.load(std::memory_order_acquire))
        poster->PostToFrame(WMU_CLOCK_TEMPO, static_cast<std::uintptr_t>(std::lround(bpm)), 0);
    }
  }

  const std::int64_t divisions = std::max<int>(1, s.divisionsPerBeat.load(std::memory_order_relaxed));
  for (int handed = 0; handed < 64 && s.playing.load(std::memory_order_acquire); ++handed) {
    // Step n sits 24n/D clocks from the top of the song: clock `whole` and a fraction of a period.
    const std::int64_t clocksNumerator = 24 * nextStep_;
    const std::int64_t whole = clocksNumerator / divisions;
    const std::int64_t fraction = clocksNumerator % divisions;
    const std::int64_t clock = runStart_ + whole - runPosition_;
    // Steps up to the prediction horizon ahead of the last clock are timed from it; those after the
    // last clock wait for it when its period is not known yet.
    const std::int64_t span = std::min(lookaheadNs, Units(kPredictNs));
    const std::int64_t horizon = periodNs_ > 0 ? std::max<std::int64_t>(1, (span + periodNs_ - 1) / periodNs_) : 0;
    if (last < 0 || clock > last + horizon || (clock == last + horizon && fraction > 0)) break;
    const std::int64_t due =
        std::max(lastDueNs_, estimateNs_ + (clock - last) * periodNs_ + fraction * periodNs_ / divisions);
    if (due - lookaheadNs > nowNs) break;
    lastDueNs_ = due;
    ++nextStep_;
    if (frames_) {
      s.tickDueFrame.store(due, std::memory_order_relaxed);
      if (FrameClock* clock = s.frameClock.load(std::memory_order_acquire))
        s.tickDueNs.store(clock->LastCycle().NsOf(due), std::memory_order_relaxed);
    } else {
      s.tickDueNs.store(due, std::memory_order_relaxed);
    }
    if (song) {
      TickSong(s);
    } else {
      TickPattern(s);
    }
  }
}

}  // namespace kv
