// MIDI clock out: 24 clocks (F8) per beat on the same stamped path as the notes, Start (FA), or Song
// Position Pointer (F2, in sixteenths) and Continue (FB) for a song started after its first
// position, and Stop (FC) after the last message of a playback. The timer runs at a rate that
// both the steps and the clocks divide, so every clock has its exact due time whatever the
// divisions per beat.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/kvlib2_export.h"

namespace kv {

inline constexpr int kClocksPerBeat = 24;

// The timer's ticks per step and per clock for `divisionsPerBeat` (1 and 0 without clock out).
struct ClockDivision {
  int ticksPerStep = 1;
  int ticksPerClock = 0;
};
KVLIB2_EXPORT ClockDivision ClockDivisionFor(int divisionsPerBeat, bool clockOut);

// The song position of song entry `entry` in sixteenths (4 per beat), as Song Position Pointer
// carries it (14 bits).
KVLIB2_EXPORT int SongPositionSixteenths(int entry, int beatsPerMeasure);

// Timer thread: timer tick `tick` of a playback, counted from the top of the song (from 0 in pattern
// playback). Sends what is due of the clock, from the tick `clockRunStart` on (Start there, or Song
// Position Pointer and Continue where that is not the top), and answers whether a step is due.
KVLIB2_EXPORT bool ClockTick(EngineState& s, std::uint64_t tick);

// Timer thread or UI thread (with the timer stopped): Stop after the last message sent, once per
// playback that sent Start or Continue.
KVLIB2_EXPORT void SendClockStop(EngineState& s, OutputDevice& out, std::int64_t nowNs);

}  // namespace kv
