// Where a message the JACK output holds goes in the cycle being run: at an offset into it, not yet
// (a later cycle, or a transport that is starting), or nowhere (hopelessly late after a stall, or
// meant for a transport place that is gone). The output's process callback asks this of every
// message it holds, every cycle; it is kept apart from libjack so that each rule can be shown alone.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/jack_cycle_clock.h"
#include "engine/midi_device.h"

namespace kv {

enum class MessageTiming : std::uint8_t { SteadyNs, ServerFrame, TransportFrame };

struct HeldMessage {
  MidiMessage message;
  std::int64_t when = 0;  // ns of the steady clock, or a frame
  MessageTiming timing = MessageTiming::SteadyNs;
  bool droppable = false;
  std::uint32_t generation = 0;  // transport frames: the transport's place they belong to
};

enum class TransportMotion : std::uint8_t { Stopped, Starting, Rolling };

// The cycle as the output sees it: its clock and first frame, and where the transport stands.
struct CycleView {
  JackCycleClock clock;
  std::int64_t firstFrame = 0;
  TransportMotion transport = TransportMotion::Stopped;
  std::uint32_t transportFrame = 0;
  std::uint32_t generation = 0;
  std::int64_t lateLimit = 0;
};

struct Placement {
  enum class Fate : std::uint8_t { Place, Wait, Drop };
  Fate fate = Fate::Wait;
  std::int64_t offset = 0;  // Place: the frame in this cycle (a later cycle when `frames` or more)
};

inline Placement PlaceInCycle(const HeldMessage& m, const CycleView& cycle) {
  using Fate = Placement::Fate;
  std::int64_t offset = 0;
  switch (m.timing) {
    case MessageTiming::SteadyNs:
      return {Fate::Place, cycle.clock.FrameOf(m.when)};
    case MessageTiming::ServerFrame:
      // The server counts in 32 bits: the distance is taken there, so a wrap does not matter.
      offset =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(m.when) - static_cast<std::uint32_t>(cycle.firstFrame));
      break;
    case MessageTiming::TransportFrame:
      if (m.generation != cycle.generation || cycle.transport == TransportMotion::Stopped) return {Fate::Drop, 0};
      if (cycle.transport != TransportMotion::Rolling) return {Fate::Wait, 0};
      offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.when) - cycle.transportFrame);
      break;
  }
  if (offset < 0 && m.droppable && -offset > cycle.lateLimit) return {Fate::Drop, 0};
  return {Fate::Place, std::max<std::int64_t>(offset, 0)};
}

}  // namespace kv
