#include "engine/frame_playback.h"

#include <algorithm>

#include "engine/periodic_timer.h"
#include "engine/playback.h"

namespace kv {

namespace {

// A poll hands over at most this many ticks (a lookahead holds about 30 at the fastest tempo with
// clock out); the rest come at the next poll.
constexpr int kTicksPerPoll = 256;

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

}  // namespace

std::int64_t TimerTicksPerBeat(const EngineState& s) {
  return std::max<std::int64_t>(1, s.divisionsPerBeat.load(std::memory_order_relaxed)) *
         std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
}

std::int64_t TimerTicksPerPattern(const EngineState& s) {
  return static_cast<std::int64_t>(LastStepIndex(s) + 1) * std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
}

bool FramePlayback::Begin(EngineState& s, FrameClock& clock, std::int64_t lookaheadNs, bool song) {
  const FrameCycle cycle = clock.LastCycle();
  if (!cycle.Valid()) return false;
  clock_ = &clock;
  song_ = song;
  leadFrames_ = CeilDiv(lookaheadNs * cycle.sampleRate, 1'000'000'000);
  const std::int64_t reached = std::max(cycle.firstFrame, cycle.FrameAt(SteadyNowNs()));
  const std::int64_t cycles =
      std::max<std::int64_t>(1, CeilDiv(reached + leadFrames_ - cycle.firstFrame, cycle.frames));
  const std::int64_t origin = cycle.firstFrame + cycles * cycle.frames;
  const std::int64_t first = song ? std::max<std::int64_t>(0, s.songStart.load()) * TimerTicksPerPattern(s) : 0;
  // Timer tick k (from 1) of the playback at origin + k periods: the first one period after the
  // origin, as the first tick comes one period after the start.
  grid_ = FrameGrid::ForTempo(origin, first - 1, cycle.sampleRate, std::int64_t{s.tempo.load()} * 1000,
                              TimerTicksPerBeat(s));
  next_ = first;
  lateLimit_ = std::max<std::int64_t>(1, grid_.FrameOf(first + s.ticksPerStep.load()) - grid_.FrameOf(first));
  clock.SetLateLimit(lateLimit_);
  s.clockRunStart.store(first);
  s.originFrame.store(origin);
  s.playbackFrameOffset.store(0);
  s.frameBase.store(FrameBase::Server);
  s.tickDueFrame.store(origin);
  s.stampFrames.store(0);
  s.epochNs.store(cycle.NsOf(origin));
  s.tickDueNs.store(cycle.NsOf(origin));
  s.frameClock.store(&clock, std::memory_order_release);
  return true;
}

void FramePlayback::SkipTo(EngineState& s, std::int64_t tick) {
  const std::int64_t perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
  next_ = tick;
  if (!JumpToStep(s, CeilDiv(tick, perStep), song_, s.songStart.load(std::memory_order_relaxed))) {
    if (auto stop = s.stop.load(std::memory_order_acquire)) stop(s);
  }
}

void FramePlayback::Poll(EngineState& s) {
  const FrameCycle cycle = clock_->LastCycle();
  if (!cycle.Valid()) return;
  // A stalled server shows no new cycles: ticks go no further ahead of its last cycle than they
  // would of a running one, so nothing piles up while it stands still.
  const std::int64_t reached = std::min(cycle.FrameAt(SteadyNowNs()), cycle.firstFrame + 2 * cycle.frames);
  if (grid_.FrameOf(next_) + lateLimit_ < cycle.firstFrame)
    SkipTo(s, grid_.FirstTickAtOrAfter(cycle.firstFrame - lateLimit_));
  for (int handed = 0; handed < kTicksPerPoll && s.playing.load(std::memory_order_acquire); ++handed) {
    const std::int64_t frame = grid_.FrameOf(next_);
    if (frame > reached + leadFrames_) break;
    s.tickDueFrame.store(frame, std::memory_order_relaxed);
    s.tickDueNs.store(cycle.NsOf(frame), std::memory_order_relaxed);
    PlayTimerTick(s, static_cast<std::uint64_t>(next_++), song_);
  }
}

}  // namespace kv
