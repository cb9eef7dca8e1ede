// The stored device choice (KVPRO.INI, section "Midi Settings") and how the engine finds and opens
// the chosen devices again by product name, never by number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/devices.h"
#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"

namespace kv {

inline constexpr const char* kMidiSection = "Midi Settings";
inline constexpr const char* kNoDevice = "<none>";

// UI thread. The identifier of the stored output (-1 for the built-in synthesizer) or DEVICE_NONE;
// on success `name` receives the device's name. Sets mapperListed (the synthesizer is always there).
KVLIB2_EXPORT std::int16_t FindOutputDevice(std::string& name);
// UI thread. The identifier of the stored input or DEVICE_NONE; refreshes midiThru from the file.
KVLIB2_EXPORT std::int16_t FindInputDevice(std::string& name);

// UI thread. Whether KVPRO.INI asks for MIDI clock out ("Clock Out=ON") or for following the
// input's clock ("Clock In=ON"); absent means OFF.
KVLIB2_EXPORT bool ReadClockOutSetting();
KVLIB2_EXPORT bool ReadClockInSetting();
// UI thread. Whether KVPRO.INI asks to follow the JACK transport ("JACK Transport=ON") and to be its
// timebase master ("JACK Timebase=ON", only with the first); absent means OFF.
KVLIB2_EXPORT bool ReadJackTransportSetting();
KVLIB2_EXPORT bool ReadJackTimebaseSetting();
// UI thread, never while a playback runs: opens or closes the engine's transport client as KVPRO.INI
// asks (the program at its start and after Device Configuration, every Play). Answers whether the
// transport is followed (the setting is on and a JACK server runs).
KVLIB2_EXPORT bool ApplyJackTransportSettings();

struct OpenedOutput {
  std::unique_ptr<OutputDevice> device;
  std::string name;
};
struct OpenedInput {
  std::unique_ptr<InputDevice> device;
  std::string name;
};

// UI thread. The open device, or nothing after the user has been told why.
OpenedOutput OpenOutputDevice();
OpenedInput OpenInputDevice(InputCallback callback);

}  // namespace kv
