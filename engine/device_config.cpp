/*
 * Turns the settings stored in the profile into open devices and an applied transport choice. A
 * find function matches the stored name against a device list and answers a number. The open
 * function lists the devices again, opens the entry only if that number still leads to the same
 * name, and files the name as an error detail, so that a later report can say which device was
 * lost.
 */
#include "engine/device_config.h"

#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/engine_state.h"
#include "engine/jack_transport.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kv {

namespace {

// The whole stored name is compared: names have no length limit here (JACK ports are long).
std::string StoredName(const char* key) {
  return GetProfileString(kMidiSection, key, kNoDevice, ProfilePath());
}

}  // namespace

bool ReadClockOutSetting() {
  // The comparison is exact: any other text, such as 1, counts as off.
  return GetProfileString(kMidiSection, "Clock Out", "OFF", ProfilePath(), 5) == "ON";
}

bool ReadClockInSetting() {
  return GetProfileString(kMidiSection, "Clock In", "OFF", ProfilePath(), 5) == "ON";
}

bool ReadJackTransportSetting() {
  return GetProfileString(kMidiSection, "JACK Transport", "OFF", ProfilePath(), 5) == "ON";
}

bool ReadJackTimebaseSetting() {
  return GetProfileString(kMidiSection, "JACK Timebase", "OFF", ProfilePath(), 5) == "ON";
}

bool ApplyJackTransportSettings() {
  const bool follow = ReadJackTransportSetting();
  // The timebase setting counts only together with the first: with JACK Transport=OFF and JACK
  // Timebase=ON both arguments are false.
  return JackTransport::Instance().Apply(follow, follow && ReadJackTimebaseSetting());
}

std::int16_t FindOutputDevice(std::string& name) {
  const std::string stored = StoredName("Output");
  if (stored == kNoDevice) return DEVICE_NONE;
  const auto devices = OutputDevices();
  // Set as soon as some name is stored, even if the search below fails; with no stored device the
  // function has already returned.
  Engine().mapperListed.store(1);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].name == stored) {
      name = devices[i].name;
      // Entry 0 becomes -1 and entry 3 becomes 2. Of two devices with the same name the first is
      // taken.
      return static_cast<std::int16_t>(static_cast<int>(i) - 1);
    }
  }
  return DEVICE_NONE;
}

std::int16_t FindInputDevice(std::string& name) {
  EngineState& s = Engine();
  // Cleared before the early return, so thru does not stay on from an earlier input once none is
  // stored.
  s.midiThru.store(0);
  const std::string stored = StoredName("Input");
  if (stored == kNoDevice) return DEVICE_NONE;
  if (GetProfileString(kMidiSection, "Midi Thru", "OFF", ProfilePath(), 5) == "ON") s.midiThru.store(1);
  const auto devices = InputDevices();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].name == stored) {
      name = devices[i].name;
      return static_cast<std::int16_t>(i);
    }
  }
  return DEVICE_NONE;
}

OpenedOutput OpenOutputDevice() {
  std::string name;
  const std::int16_t id = FindOutputDevice(name);
  if (id == DEVICE_NONE) {
    ShowNoOutputDevice();
    return {};
  }
  const auto devices = OutputDevices();
  // Undoes the shift made by FindOutputDevice: device -1 is entry 0 again.
  const auto index = static_cast<std::size_t>(id + 1);
  // This value is what the user is told when the name check below fails and OpenOutput is never
  // called.
  int error = MMSYSERR_BADDEVICEID;
  std::unique_ptr<OutputDevice> device;
  // The list is read again: a device may have gone between the look-up and now.
  if (index < devices.size() && devices[index].name == name) device = OpenOutput(devices[index], error);
  if (!device) {
    ShowEngineError(error);
    return {};
  }
  SetEngineErrorDetail(kErrorDeviceLost, name);
  return {std::move(device), name};
}

OpenedInput OpenInputDevice(InputCallback callback) {
  std::string name;
  const std::int16_t id = FindInputDevice(name);
  if (id == DEVICE_NONE) {
    ShowNoInputDevice();
    return {};
  }
  const auto devices = InputDevices();
  const auto index = static_cast<std::size_t>(id);
  int error = MMSYSERR_BADDEVICEID;
  std::unique_ptr<InputDevice> device;
  if (index < devices.size() && devices[index].name == name) device = OpenInput(devices[index], callback, error);
  if (!device) {
    ShowEngineError(error);
    return {};
  }
  // The two clock errors also read the detail filed under this code, so one name serves three
  // messages.
  SetEngineErrorDetail(kErrorInputLost, name);
  return {std::move(device), name};
}

}  // namespace kv
