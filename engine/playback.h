// The playback engine: the tick functions of pattern and song playback over an EngineState, and
// the session (devices and timer) behind KVPLAYBACK and KVSTOPPLAY.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/kvlib2_export.h"

namespace kv {

// One tick of pattern (and recording) playback: All Notes Off, the step advanced (not on the first
// tick), a Note On for every line with a hit at the step's column of the current pattern, and
// WMU_POSITION at the start of each beat. Timer thread.
KVLIB2_EXPORT void TickPattern(EngineState& s);
// One tick of song playback: All Notes Off, the Note Ons of the song entry's pattern at the
// column, WMU_POSITION at a beat, then the step advanced; after the last step of a pattern the
// song moves on and ends at the first negative entry or after entry 300. Timer thread.
KVLIB2_EXPORT void TickSong(EngineState& s);

// The column that a note arriving now is stamped with: the last tick's column once that tick is
// due, else the one before (for devices that get their ticks ahead of time). Input thread. By the
// steady clock, or by the playback's frame for a note stamped with its frame.
int StampColumn(const EngineState& s, std::int64_t nowNs);
int StampColumnAtFrame(const EngineState& s, std::int64_t playbackFrame);

// Timer thread: timer tick `tick` (counted from the top of the song): what is due of the MIDI clock,
// then the step when one is due.
void PlayTimerTick(EngineState& s, std::uint64_t tick, bool song);

// Timer thread: sends `message` for the tick being played, at its due frame on a playback that
// schedules on frames, else at its due time. `droppable`: may be left out when a stall has made it
// hopelessly late (notes and clocks, not Start, Stop and the song position).
KVLIB2_EXPORT void SendAtTickDue(EngineState& s, const MidiMessage& message, bool droppable);

// Timer thread: the next tick function plays absolute step `step` (counted from the top of the song;
// in pattern playback from the start of the pattern, modulo its length). False when a song that
// plays from position `firstEntry` has ended before that step.
bool JumpToStep(EngineState& s, std::int64_t step, bool song, std::int64_t firstEntry);

// Ticks per pass (divisions x beats), kept within the 64 steps of a pattern.
int LastStepIndex(const EngineState& s);

// Tests and kvtool: the running session's timer was granted real-time scheduling.
KVLIB2_EXPORT bool PlaybackTimerIsRealTime();
// Tests: waits until a playback that ended on the timer thread has closed its devices.
KVLIB2_EXPORT void WaitForRetiredPlayback();

// Library unload: stops a running playback and ends the engine's threads.
void ShutdownPlayback();

}  // namespace kv

// The old multimedia timer callbacks, for the library's own state. None of the arguments is read.
KVLIB2_EXPORT void TIMERFUNC(std::uint32_t timerId, std::uint32_t message, std::uintptr_t user, std::uintptr_t dw1,
                             std::uintptr_t dw2);
KVLIB2_EXPORT void TIMERFUNCSONG(std::uint32_t timerId, std::uint32_t message, std::uintptr_t user, std::uintptr_t dw1,
                                 std::uintptr_t dw2);
