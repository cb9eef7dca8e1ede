#include "engine/transport_playback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine_api.h"
#include "engine/frame_playback.h"
#include "engine/midi_clock.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"

namespace kv {

namespace {

constexpr int kTicksPerPoll = 256;
constexpr int kClocksPerSixteenth = 6;
// How far a master's description may stray from the grid before the grid follows it: a master
// rounds its ticks (1/1920 of a beat is 0.26 ms at 120 BPM).
constexpr double kSlackBeats = 0.005;

std::int64_t RoundUp(std::int64_t value, std::int64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

std::int64_t FramesOf(std::int64_t ns, std::uint32_t rate) {
  return (ns * rate + 999'999'999) / 1'000'000'000;
}

void Post(EngineState& s, int message, std::uintptr_t wParam) {
  if (UiPoster* poster = s.poster.load(std::memory_order_acquire)) poster->PostToFrame(message, wParam, 0);
}

}  // namespace

void TransportPlayback::Begin(EngineState& s, JackTransport& transport, FrameClock* clock, std::int64_t lookaheadNs,
                              bool song) {
  transport_ = &transport;
  clock_ = clock;
  song_ = song;
  lookaheadNs_ = lookaheadNs;
  // A request that is still open is this playback's to answer (the start that asked for it).
  const TransportRequest r = transport.Request();
  handled_ = r.open ? 0 : r.id;
  placed_ = moved_ = fromMaster_ = false;
  next_ = 0;
  lastFrame_ = std::numeric_limits<std::int64_t>::min();
  lateLimit_ = std::numeric_limits<std::int64_t>::max();
  s.clockRunStart.store(0);
  s.originFrame.store(0);
  s.playbackFrameOffset.store(0);
  s.stampFrames.store(0);
  s.tickDueFrame.store(kNoFrame);
  s.frameBase.store(FrameBase::Transport);
  s.frameClock.store(clock, std::memory_order_release);
}

FrameGrid TransportPlayback::GridAt(const EngineState& s, const Place& place, std::uint32_t rate) const {
  const std::int64_t perBeat = TimerTicksPerBeat(s);
  if (!place.foreignBbt) return FrameGrid::ForTempo(0, 0, rate, std::int64_t{s.tempo.load()} * 1000, perBeat);
  const std::int64_t milliBpm = std::llround(place.bpm * 1000);
  // A master that counts from transport frame 0 at its tempo (as most do) is followed exactly; its
  // bar, beat and tick are that count, rounded down to its ticks.
  const double counted = place.transportFrame * place.bpm / (60.0 * rate);
  if (counted - place.beats >= -1e-9 && counted - place.beats <= place.tickBeats + 1e-9)
    return FrameGrid::ForTempo(0, 0, rate, milliBpm, perBeat);
  // Otherwise the first tick at or after the master's place, at the frame its tempo puts it.
  const double at = place.beats * static_cast<double>(perBeat);
  const auto tick = static_cast<std::int64_t>(std::ceil(at - 1e-9));
  const std::int64_t frame =
      place.transportFrame + std::llround((static_cast<double>(tick) - at) * 60.0 * rate / (place.bpm * perBeat));
  return FrameGrid::ForTempo(frame, tick, rate, milliBpm, perBeat);
}

bool TransportPlayback::GoTo(EngineState& s, const Place& place, std::int64_t earliest, std::uint32_t rate) {
  const std::int64_t perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
  fromMaster_ = place.foreignBbt;
  bpm_ = place.foreignBbt ? place.bpm : s.tempo.load(std::memory_order_relaxed);
  grid_ = GridAt(s, place, rate);
  const std::int64_t tick = RoundUp(std::max<std::int64_t>(0, grid_.FirstTickAtOrAfter(earliest)), perStep);
  lateLimit_ = std::max<std::int64_t>(1, grid_.FrameOf(tick + perStep) - grid_.FrameOf(tick));
  if (clock_) clock_->SetLateLimit(lateLimit_);
  // Clock out stops at the old place and goes on at the first sixteenth of the new one.
  if (OutputDevice* out = s.output.load(std::memory_order_acquire)) SendClockStop(s, *out, SteadyNowNs());
  const int perClock = s.ticksPerClock.load(std::memory_order_relaxed);
  s.clockRunStart.store(perClock > 0 ? RoundUp(tick, std::int64_t{perClock} * kClocksPerSixteenth) : 0);
  if (!JumpToStep(s, tick / perStep, song_, 0)) return false;
  next_ = tick;
  lastFrame_ = std::numeric_limits<std::int64_t>::min();
  placed_ = true;
  if (song_) Post(s, WMU_SONG_ENTRY, static_cast<std::uintptr_t>(tick / TimerTicksPerPattern(s)));
  if (fromMaster_) Post(s, WMU_CLOCK_TEMPO, static_cast<std::uintptr_t>(std::lround(bpm_)));
  return true;
}

bool TransportPlayback::FollowMaster(EngineState& s, const TransportView& v) {
  const Place place{v.transportFrame, v.foreignBbt, v.bpm, v.beats, v.tickBeats};
  if (v.foreignBbt && fromMaster_ && std::abs(v.bpm - bpm_) < 1e-6) {
    const double ours = (static_cast<double>(grid_.AnchorTick()) +
                         static_cast<double>(v.transportFrame - grid_.AnchorFrame()) *
                             static_cast<double>(grid_.Denominator()) / static_cast<double>(grid_.Numerator())) /
                        static_cast<double>(TimerTicksPerBeat(s));
    if (std::abs(ours - v.beats) < kSlackBeats) return true;
  } else if (!v.foreignBbt && !fromMaster_) {
    return true;
  }
  // Another master took over, left, or moved on: what is handed over already plays, and the new
  // grid takes effect at the first tick after it.
  grid_ = GridAt(s, place, v.sampleRate);
  const std::int64_t after = std::max<std::int64_t>(lastFrame_ + 1, v.transportFrame);
  next_ = grid_.FirstTickAtOrAfter(after);
  const std::int64_t perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
  if (!JumpToStep(s, (next_ + perStep - 1) / perStep, song_, 0)) return false;
  lateLimit_ = std::max<std::int64_t>(1, grid_.FrameOf(next_ + perStep) - grid_.FrameOf(next_));
  if (clock_) clock_->SetLateLimit(lateLimit_);
  const double bpm = v.foreignBbt ? v.bpm : s.tempo.load(std::memory_order_relaxed);
  if (std::lround(bpm) != std::lround(bpm_) || fromMaster_ != v.foreignBbt)
    Post(s, WMU_CLOCK_TEMPO, static_cast<std::uintptr_t>(std::lround(bpm)));
  bpm_ = bpm;
  fromMaster_ = v.foreignBbt;
  return true;
}

void TransportPlayback::Produce(EngineState& s, const TransportView& v, std::int64_t horizon) {
  for (int handed = 0; handed < kTicksPerPoll && s.playing.load(std::memory_order_acquire); ++handed) {
    // Never before the tick before: after the grid followed a master the first ticks may bunch.
    const std::int64_t frame = std::max(grid_.FrameOf(next_), lastFrame_);
    if (frame > horizon) break;
    lastFrame_ = frame;
    s.tickDueFrame.store(clock_ ? frame : kNoFrame, std::memory_order_relaxed);
    s.tickDueNs.store(v.NsOfTransportFrame(frame), std::memory_order_relaxed);
    PlayTimerTick(s, static_cast<std::uint64_t>(next_++), song_);
  }
}

void TransportPlayback::End(EngineState& s) {
  if (auto stop = s.stop.load(std::memory_order_acquire)) stop(s);
}

void TransportPlayback::Poll(EngineState& s) {
  const TransportView v = transport_->View();
  if (!v.Valid()) return;
  const std::int64_t lead = FramesOf(lookaheadNs_, v.sampleRate);
  const TransportRequest r = transport_->Request();
  if (r.open && r.id != handled_) {
    // A start or a relocation waits: what is due first goes ahead before the transport is told.
    handled_ = r.id;
    moved_ = true;
    if (clock_) clock_->DropTransportMessages();
    const bool placed =
        GoTo(s, {r.transportFrame, r.foreignBbt, r.bpm, r.beats, r.tickBeats}, r.transportFrame, v.sampleRate);
    if (placed && clock_) Produce(s, v, std::int64_t{r.transportFrame} + lead);
    transport_->Acknowledge(r.id);
    if (!placed) End(s);
    return;
  }
  if (v.motion == TransportMotion::Stopped) {
    if (moved_) End(s);
    return;
  }
  if (v.motion != TransportMotion::Rolling) return;
  moved_ = true;
  s.playbackFrameOffset.store(static_cast<std::int64_t>(v.transportFrame) - v.cycleFirstFrame,
                              std::memory_order_relaxed);
  const std::int64_t now = v.TransportFrameAt(SteadyNowNs());
  if (!placed_) {
    // Joined a transport that rolls already: from the first step that can still be handed over.
    if (clock_) clock_->DropTransportMessages();
    if (!GoTo(s, {v.transportFrame, v.foreignBbt, v.bpm, v.beats, v.tickBeats},
              now + (clock_ ? lead + 2 * v.frames : 0), v.sampleRate))
      return End(s);
  }
  if (!FollowMaster(s, v)) return End(s);
  // After a stall the steps more than a step behind are skipped; the grid stays.
  if (grid_.FrameOf(next_) + lateLimit_ < static_cast<std::int64_t>(v.transportFrame)) {
    const std::int64_t perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
    next_ = grid_.FirstTickAtOrAfter(static_cast<std::int64_t>(v.transportFrame) - lateLimit_);
    if (!JumpToStep(s, (next_ + perStep - 1) / perStep, song_, 0)) return End(s);
  }
  Produce(s, v, now + lead);
}

}  // namespace kv
