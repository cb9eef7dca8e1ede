// MIDI input during a recording (the Note Ons of the engine's channel, echoed when Midi Thru is
// on and posted to the frame as WMU_RECORD_NOTE) and the one-shot message outside playback.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/kvlib2_export.h"

namespace kv {

// One input message for `s`, at steady time `nowNs`, and on JACK at `frame` of the server's 32-bit
// counter: then thru echoes it at that frame, and a playback that keeps time by frames records it by
// its frame. Input thread.
KVLIB2_EXPORT void ReceiveInput(EngineState& s, std::uint32_t messageCode, std::uint32_t packed, std::int64_t nowNs,
                                std::int64_t frame = kNoFrame);

}  // namespace kv

// The old MIDI input callback, for the library's own state. Input driver's thread.
KVLIB2_EXPORT void MIDIRECFUNC(std::uintptr_t handle, std::uint32_t message, std::uintptr_t instance,
                               std::uintptr_t param1, std::uintptr_t param2);
