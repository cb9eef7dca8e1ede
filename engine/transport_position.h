// Musical positions on the JACK transport's frames, worked out exactly: the bar, beat and tick a
// timebase master describes at a frame, and the frame where a song position begins. With no master
// the program's own tempo counts from transport frame 0: bar 1 at frame 0, one song position (one
// pattern pass) per bar.
#pragma once

#include <cstdint>

namespace kv {

// The ticks per beat the program describes the transport in (as many timebase masters do).
inline constexpr std::int32_t kTransportTicksPerBeat = 1920;

struct BarBeatTick {
  std::int32_t bar = 1;   // from 1: the song position + 1 (counted measures in pattern playback)
  std::int32_t beat = 1;  // from 1
  std::int32_t tick = 0;  // from 0, of kTransportTicksPerBeat
  double barStartTick = 0;
};

// Where transport frame `frame` lies at `tempo` BPM and `beatsPerBar` beats a bar.
inline BarBeatTick BarBeatTickAt(std::uint32_t frame, std::uint32_t sampleRate, std::int32_t tempo,
                                 std::int32_t beatsPerBar) {
  BarBeatTick b;
  if (sampleRate == 0 || tempo <= 0 || beatsPerBar <= 0) return b;
  const std::int64_t ticks = static_cast<std::int64_t>(frame) * tempo * kTransportTicksPerBeat / (60LL * sampleRate);
  const std::int64_t beats = ticks / kTransportTicksPerBeat;
  b.bar = static_cast<std::int32_t>(beats / beatsPerBar + 1);
  b.beat = static_cast<std::int32_t>(beats % beatsPerBar + 1);
  b.tick = static_cast<std::int32_t>(ticks % kTransportTicksPerBeat);
  b.barStartTick = static_cast<double>((b.bar - 1)) * beatsPerBar * kTransportTicksPerBeat;
  return b;
}

// Beats from the top of a master's bar, beat and tick (bar and beat from 1).
inline double BeatsFromTop(std::int32_t bar, std::int32_t beat, std::int32_t tick, double ticksPerBeat,
                           double beatsPerBar) {
  return (bar - 1) * beatsPerBar + (beat - 1) + (ticksPerBeat > 0 ? tick / ticksPerBeat : 0);
}

// The transport frame where song position `position` (a bar of `beatsPerBar` beats) begins.
inline std::uint32_t FrameOfSongPosition(std::int32_t position, std::uint32_t sampleRate, double bpm,
                                         std::int32_t beatsPerBar) {
  if (position <= 0 || bpm <= 0) return 0;
  return static_cast<std::uint32_t>(static_cast<double>(position) * beatsPerBar * 60.0 * sampleRate / bpm + 0.5);
}

}  // namespace kv
