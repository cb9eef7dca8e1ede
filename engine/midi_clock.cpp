/*
 * Puts MIDI clock and song steps on one tick grid and sends the start, position, clock and stop
 * messages that go with it. The division's two tick counts come back through EngineState, where
 * ClockTick reads them on each tick. ClockTick's start message sets clockStarted, which
 * SendClockStop consumes, so a stop follows only a start.
 */
#include "engine/midi_clock.h"

#include <algorithm>
#include <numeric>

#include "engine/engine_api.h"
#include "engine/playback.h"

namespace kv {

ClockDivision ClockDivisionFor(int divisionsPerBeat, bool clockOut) {
  if (!clockOut || divisionsPerBeat <= 0) return {};
  // The least common multiple gives both rates whole ticks: 5 divisions against MIDI's 24 clocks
  // make 120 ticks a beat, 24 per step and 5 per clock.
  const int ticksPerBeat = std::lcm(divisionsPerBeat, kClocksPerBeat);
  return {ticksPerBeat / divisionsPerBeat, ticksPerBeat / kClocksPerBeat};
}

int SongPositionSixteenths(int entry, int beatsPerMeasure) {
  return std::clamp(entry * beatsPerMeasure * 4, 0, 0x3FFF);
}

bool ClockTick(EngineState& s, std::uint64_t tick) {
  const int perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
  const int perClock = s.ticksPerClock.load(std::memory_order_relaxed);
  const auto runStart = static_cast<std::uint64_t>(s.clockRunStart.load(std::memory_order_relaxed));
  if (perClock > 0 && tick >= runStart) {
    if (tick == runStart) {
      if (runStart > 0) {
        const std::int64_t perBeat =
            std::max<std::int64_t>(1, s.divisionsPerBeat.load(std::memory_order_relaxed)) * perStep;
        // Sixteenths, rounded down and capped at 14 bits: runStart 96 with 24 ticks per beat gives
        // 16.
        const auto position =
            static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(runStart) * 4 / perBeat, 0x3FFF));
        SendAtTickDue(s,
                      MidiMessage::Short(0xF2, static_cast<std::uint8_t>(position & 0x7F),
                                         static_cast<std::uint8_t>((position >> 7) & 0x7F)),
                      false);
        SendAtTickDue(s, MidiMessage::Short(0xFB, 0, 0), false);
      } else {
        SendAtTickDue(s, MidiMessage::Short(0xFA, 0, 0), false);
      }
      s.clockStarted.store(1, std::memory_order_release);
    }
    // Counted from tick 0, not runStart; on a shared tick the clock follows the start message.
    if (tick % static_cast<std::uint64_t>(perClock) == 0) SendAtTickDue(s, MidiMessage::Short(0xF8, 0, 0), true);
  }
  return tick % static_cast<std::uint64_t>(perStep) == 0;
}

void SendClockStop(EngineState& s, OutputDevice& out, std::int64_t nowNs) {
  if (!s.clockStarted.exchange(0, std::memory_order_acq_rel)) return;
  const MidiMessage stop = MidiMessage::Short(0xFC, 0, 0);
  // After everything sent so far: a device that takes time stamps may still hold the last tick.
  // On the transport's frames the rest is left out once the transport stops: Stop goes at once.
  if (FrameClock* clock = s.frameClock.load(std::memory_order_acquire)) {
    const FrameCycle cycle = clock->LastCycle();
    std::int64_t frame = cycle.Valid() ? std::max(cycle.FrameAt(nowNs), cycle.firstFrame) : 0;
    // Only in the Server base is tickDueFrame comparable with this frame.
    if (s.frameBase.load(std::memory_order_relaxed) == FrameBase::Server)
      frame = std::max(frame, s.tickDueFrame.load(std::memory_order_relaxed));
    clock->SendAtFrame(stop, frame, FrameBase::Server, false);
    return;
  }
  out.Send(stop, FromNanoseconds(std::max(nowNs, s.tickDueNs.load(std::memory_order_relaxed))));
}

}  // namespace kv
