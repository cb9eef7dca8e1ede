// The engine's device list: output and input devices by product name. Output device -1 is the
// built-in synthesizer (where the old MIDI mapper was: always there, always listed first); with
// KVPRO_VIRTUAL_MIDI=1 the loopback devices come next; then the RtMidi ports of the system (the ALSA
// sequencer here), then the JACK MIDI ports while a JACK server runs, under their full names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"
#include "engine/rtmidi_devices.h"

namespace kv {

inline constexpr const char* kBuiltInSynthName = "Built-in Synthesizer";

enum class DeviceKind { BuiltInSynth, Loopback, RtMidi, JackMidi };

struct DeviceInfo {
  std::string name;
  DeviceKind kind = DeviceKind::RtMidi;
  RtMidiPort port;       // RtMidi devices only
  std::string jackPort;  // JACK devices only: the full port name
};

// UI thread. Entry 0 is device -1 (the built-in synthesizer); entry i is device i - 1.
KVLIB2_EXPORT std::vector<DeviceInfo> OutputDevices();
// UI thread. Entry i is input device i (there is no input mapper).
KVLIB2_EXPORT std::vector<DeviceInfo> InputDevices();

// UI thread. The open device, or nullptr with an error code (MMSYSERR_* or the engine's own).
std::unique_ptr<OutputDevice> OpenOutput(const DeviceInfo& device, int& error);
std::unique_ptr<InputDevice> OpenInput(const DeviceInfo& device, InputCallback callback, int& error);

}  // namespace kv
