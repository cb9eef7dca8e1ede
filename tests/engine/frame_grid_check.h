// The exact frame grid of a playback on JACK, worked out on its own from the playback's origin
// (not from the engine's grid or the device's mapping): timer tick k (from 1) falls at
// origin + floor(k x rate x 60 / (tempo x ticks per beat)).
#pragma once

#include <cmath>
#include <cstdint>

namespace kvtest {

struct ExactGrid {
  std::int64_t origin = 0;
  int tempo = 120;
  int ticksPerBeat = 1;
  int sampleRate = 48000;

  std::int64_t FrameOf(std::int64_t tick) const {
    return origin + tick * sampleRate * 60 / (static_cast<std::int64_t>(tempo) * ticksPerBeat);
  }
  // The tick nearest to `frame`, and how many frames `frame` lies from it.
  struct Nearest {
    std::int64_t tick = 0;
    std::int64_t error = 0;
  };
  Nearest NearestTick(std::int64_t frame) const {
    const double period = sampleRate * 60.0 / (static_cast<double>(tempo) * ticksPerBeat);
    const auto tick = static_cast<std::int64_t>(std::llround(static_cast<double>(frame - origin) / period));
    return {tick, frame - FrameOf(tick)};
  }
};

}  // namespace kvtest
