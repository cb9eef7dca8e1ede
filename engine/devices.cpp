/*
 * Lists the devices of every back end and opens an entry through the one its kind selects. An
 * entry carries what its opener needs, an RtMidi port or a full JACK port name. Callers use
 * positions in a list as device numbers, and each call builds the list anew, so a number holds
 * only for the list it came from.
 */
#include "engine/devices.h"

#include "engine/builtin_synth.h"
#include "engine/engine_errors.h"
#include "engine/jack_midi_devices.h"
#include "engine/loopback_devices.h"

namespace kv {

std::vector<DeviceInfo> OutputDevices() {
  std::vector<DeviceInfo> list;
  // Must stay first: FindOutputDevice subtracts one from the position, which makes this entry
  // device -1.
  list.push_back({kBuiltInSynthName, DeviceKind::BuiltInSynth, {}, {}});
  if (LoopbackDevicesEnabled()) list.push_back({kLoopbackOutputName, DeviceKind::Loopback, {}, {}});
  // Ports recognised by IsJackPort are skipped, as the JACK loop below adds the JACK ports under
  // its own kind.
  for (auto& port : ListRtMidiOutputs())
    if (!IsJackPort(port)) list.push_back({port.name, DeviceKind::RtMidi, port, {}});
  for (auto& name : ListJackMidiOutputs()) list.push_back({name, DeviceKind::JackMidi, {}, name});
  return list;
}

std::vector<DeviceInfo> InputDevices() {
  std::vector<DeviceInfo> list;
  if (LoopbackDevicesEnabled()) list.push_back({kLoopbackInputName, DeviceKind::Loopback, {}, {}});
  for (auto& port : ListRtMidiInputs())
    if (!IsJackPort(port)) list.push_back({port.name, DeviceKind::RtMidi, port, {}});
  for (auto& name : ListJackMidiInputs()) list.push_back({name, DeviceKind::JackMidi, {}, name});
  return list;
}

std::unique_ptr<OutputDevice> OpenOutput(const DeviceInfo& device, int& error) {
  // Set here because the loopback opener takes no error argument and could not report success
  // itself.
  error = MMSYSERR_NOERROR;
  switch (device.kind) {
    case DeviceKind::BuiltInSynth:
      return OpenBuiltInSynth(error);
    case DeviceKind::Loopback:
      return OpenLoopbackOutput();
    case DeviceKind::RtMidi:
      return OpenRtMidiOutput(device.port, error);
    case DeviceKind::JackMidi:
      return OpenJackMidiOutput(device.jackPort, error);
  }
  error = MMSYSERR_BADDEVICEID;
  return nullptr;
}

std::unique_ptr<InputDevice> OpenInput(const DeviceInfo& device, InputCallback callback, int& error) {
  error = MMSYSERR_NOERROR;
  switch (device.kind) {
    case DeviceKind::Loopback:
      return OpenLoopbackInput(callback);
    case DeviceKind::RtMidi:
      return OpenRtMidiInput(device.port, callback, error);
    case DeviceKind::JackMidi:
      return OpenJackMidiInput(device.jackPort, callback, error);
    // The synthesizer has no input side, so it ends in the error below.
    case DeviceKind::BuiltInSynth:
      break;
  }
  error = MMSYSERR_BADDEVICEID;
  return nullptr;
}

}  // namespace kv
