// The built-in General MIDI synthesizer (FluidSynth in the process), output device -1: the device
// a machine without MIDI gear plays on. It lives from its first open to the library's unload, so
// opening and closing the device is cheap and never cuts notes that are still ringing.
#pragma once

#include <memory>
#include <string>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"

namespace kv {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The sound font: "Sound Font" in section "Midi Settings" of KVPRO.INI, else TimGM6mb.
KVLIB2_EXPORT std::string ConfiguredSoundFont();

// UI thread. A handle on the synthesizer, or nullptr with kErrorSynthSoundFont or
// kErrorSynthNoAudio (the detail says which file or which audio outputs were tried).
std::unique_ptr<OutputDevice> OpenBuiltInSynth(int& error);

// Library unload: closes the audio output and frees the synthesizer.
void ShutdownBuiltInSynth();

}  // namespace kv
