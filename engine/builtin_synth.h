// The built-in General MIDI synthesizer (FluidSynth in the process), output device -1: the device
// a machine without MIDI gear plays on. It lives from its first open to the library's unload, so
// opening and closing the device is cheap and never cuts notes that are still ringing.
#pragma once

#include <memory>
#include <string>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"
#include "engine/phase_aligned_synth.h"

namespace kv {

// Not real-time. The synthesizer for `options.soundFont`; when that font cannot be played, for the
// first default font that can, with `report` saying so (SoundFontMessage). nullptr when none can,
// `report` then says why the wanted one cannot.
KVLIB2_EXPORT std::unique_ptr<PhaseAlignedSynth> CreateSynthOrFallback(SynthOptions options, std::string& report);

// UI thread. A handle on the synthesizer, or nullptr with kErrorSynthSoundFont or
// kErrorSynthNoAudio (the detail says which file or which audio outputs were tried). The font is
// ConfiguredSoundFont(), loaded once and kept until the setting names another; one that cannot be
// played is reported here (a box, or stderr without windows) and a default font plays instead. An
// audio output that has stopped (its sound server went away, and may be back) is opened anew here,
// and a handle on an output that stops says so by Lost().
std::unique_ptr<OutputDevice> OpenBuiltInSynth(int& error);

// Library unload: closes the audio output and frees the synthesizer.
void ShutdownBuiltInSynth();

}  // namespace kv
