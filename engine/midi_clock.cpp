#include "engine/midi_clock.h"

#include <algorithm>
#include <numeric>

#include "engine/engine_api.h"

namespace kv {

namespace {

void SendNow(EngineState& s, const MidiMessage& m) {
  if (OutputDevice* out = s.output.load(std::memory_order_acquire))
    out->Send(m, FromNanoseconds(s.tickDueNs.load(std::memory_order_relaxed)));
}

}  // namespace

ClockDivision ClockDivisionFor(int divisionsPerBeat, bool clockOut) {
  if (!clockOut || divisionsPerBeat <= 0) return {};
  const int ticksPerBeat = std::lcm(divisionsPerBeat, kClocksPerBeat);
  return {ticksPerBeat / divisionsPerBeat, ticksPerBeat / kClocksPerBeat};
}

int SongPositionSixteenths(int entry, int beatsPerMeasure) {
  return std::clamp(entry * beatsPerMeasure * 4, 0, 0x3FFF);
}

bool ClockTick(EngineState& s, std::uint64_t tick) {
  const int perStep = std::max(1, s.ticksPerStep.load(std::memory_order_relaxed));
  const int perClock = s.ticksPerClock.load(std::memory_order_relaxed);
  if (perClock > 0) {
    if (tick == 0) {
      const int start = s.songStart.load(std::memory_order_relaxed);
      if (s.mode.load(std::memory_order_relaxed) == PLAY_SONG && start > 0) {
        const int position = SongPositionSixteenths(start, s.beatsPerMeasure.load(std::memory_order_relaxed));
        SendNow(s, MidiMessage::Short(0xF2, static_cast<std::uint8_t>(position & 0x7F),
                                      static_cast<std::uint8_t>((position >> 7) & 0x7F)));
        SendNow(s, MidiMessage::Short(0xFB, 0, 0));
      } else {
        SendNow(s, MidiMessage::Short(0xFA, 0, 0));
      }
      s.clockStarted.store(1, std::memory_order_release);
    }
    if (tick % static_cast<std::uint64_t>(perClock) == 0) SendNow(s, MidiMessage::Short(0xF8, 0, 0));
  }
  return tick % static_cast<std::uint64_t>(perStep) == 0;
}

void SendClockStop(EngineState& s, OutputDevice& out, std::int64_t nowNs) {
  if (!s.clockStarted.exchange(0, std::memory_order_acq_rel)) return;
  // After everything sent so far: a device that takes time stamps may still hold the last tick.
  const std::int64_t due = std::max(nowNs, s.tickDueNs.load(std::memory_order_relaxed));
  out.Send(MidiMessage::Short(0xFC, 0, 0), FromNanoseconds(due));
}

}  // namespace kv
