// Where a moment of the steady clock falls in a JACK process cycle, and the other way round. JACK's
// own clock (its cycle start and the estimated start of the next cycle, in microseconds) is tied
// to the steady clock by reading both at once in the cycle, so the mapping holds whatever JACK's
// time source is, and at any period size or sample rate.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kv {

struct JackCycleClock {
  std::int64_t startNs = 0;   // the cycle's first frame, on the steady clock
  std::int64_t lengthNs = 1;  // until the next cycle's first frame (JACK's filtered estimate)
  std::uint32_t frames = 1;   // frames in this cycle

  // From JACK's cycle times and one simultaneous reading of both clocks. After a late wake-up JACK
  // restarts its estimate and, for a cycle, the next cycle's start can lie anywhere: a length
  // far from the nominal one (frames at `sampleRate`) is replaced by the nominal one.
  static JackCycleClock FromCycle(std::uint64_t currentUsecs, std::uint64_t nextUsecs, std::uint32_t frames,
                                  std::uint32_t sampleRate, std::int64_t steadyNowNs, std::uint64_t jackNowUsecs) {
    JackCycleClock c;
    const std::int64_t steadyMinusJackNs = steadyNowNs - static_cast<std::int64_t>(jackNowUsecs) * 1000;
    c.startNs = static_cast<std::int64_t>(currentUsecs) * 1000 + steadyMinusJackNs;
    c.frames = frames > 0 ? frames : 1;
    const std::int64_t nominal = sampleRate > 0 ? static_cast<std::int64_t>(c.frames) * 1'000'000'000 / sampleRate : 1;
    const auto length = static_cast<std::int64_t>(nextUsecs - currentUsecs) * 1000;
    c.lengthNs = length > nominal / 2 && length < nominal * 2 ? length : std::max<std::int64_t>(nominal, 1);
    return c;
  }

  // The frame of this cycle in which `ns` falls: 0 for a moment already past, `frames` or more for
  // one in a later cycle.
  std::int64_t FrameOf(std::int64_t ns) const {
    if (ns <= startNs) return 0;
    if (ns - startNs >= lengthNs) return frames;
    return (ns - startNs) * frames / lengthNs;
  }

  // The middle of frame `frame` of this cycle, on the steady clock: half a frame from either edge,
  // so that the moment read back by another client's reading of the two clocks (JACK's in whole
  // microseconds) still lies in the same frame, and an echo stamped with it goes out there.
  std::int64_t TimeOf(std::uint32_t frame) const {
    return startNs + (static_cast<std::int64_t>(2 * frame + 1) * lengthNs) / (2 * static_cast<std::int64_t>(frames));
  }
};

}  // namespace kv
