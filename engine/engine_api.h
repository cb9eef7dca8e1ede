// The entry points of the MIDI engine library (kvlib2) that the program calls, and the window
// messages the engine posts to it. KVCONFIGURE, which shows a dialog, is on the engine's UI side
// (engine_ui/engine_ui.h): the library itself has no windows.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/document.h"
#include "engine/kvlib2_export.h"

namespace kv {

inline constexpr int PLAY_PATTERN = 11;
inline constexpr int PLAY_SONG = 22;
inline constexpr int PLAY_RECORD = 33;

inline constexpr int WMU_POSITION = 1225;      // lParam: beat from 1 (low word), pattern index + 1 (high word)
inline constexpr int WMU_RECORD_NOTE = 1226;   // wParam: step; lParam: key (low word), velocity (high word)
inline constexpr int WMU_SONG_STEP = 2735;     // frame to song window
inline constexpr int WMU_PLAY_STOPPED = 2980;  // broadcast to every top-level window
// Following an external MIDI clock: wParam 1 while armed and waiting for Start or Continue, 0 once
// it runs; and the followed tempo (wParam, BPM) once a beat.
inline constexpr int WMU_CLOCK_WAITING = 2981;
inline constexpr int WMU_CLOCK_TEMPO = 2982;
// Following the JACK transport: it is starting while nothing plays (the frame plays what a Play
// would); and the song position a followed song plays now (wParam), after it started or moved.
inline constexpr int WMU_TRANSPORT_START = 2983;
inline constexpr int WMU_SONG_ENTRY = 2984;

inline constexpr int DEVICE_NONE = 9000;

}  // namespace kv

// UI thread. Starts a playback with the lent data, which must stay valid and in place until
// WMU_PLAY_STOPPED has arrived. Answers 1 when started, 0 when not (the engine told the user why).
KVLIB2_EXPORT std::int16_t KVPLAYBACK(std::uint8_t* patterns, kv::KitEntry* kit, std::int16_t divisionsPerBeat,
                                      std::int16_t tempo, std::int16_t mode, std::atomic<std::int16_t>* currentPattern,
                                      std::int16_t channel, std::int16_t beatsPerMeasure, const std::int16_t* stepTable,
                                      const std::int8_t* songBuffer, std::int16_t songStart);
// UI thread (or the engine's own timer thread at the end of a song). Does nothing while idle.
KVLIB2_EXPORT void KVSTOPPLAY();
// UI thread. One short message outside playback; dropped while playing.
KVLIB2_EXPORT void KVSENDMIDIEVENT(std::int16_t status, std::int16_t data1, std::int16_t data2);
