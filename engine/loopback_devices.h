// The loopback devices that tests use (enabled by KVPRO_VIRTUAL_MIDI=1): an output that records
// every message with its due and send times, and an input that a test drives by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"

namespace kv {

inline constexpr const char* kLoopbackOutputName = "Loopback Out";
inline constexpr const char* kLoopbackInputName = "Loopback In";

struct RecordedMessage {
  MidiMessage message;
  std::int64_t dueNs = 0;   // when the engine wanted it to sound
  std::int64_t sentNs = 0;  // when the device received it
};

// Whether KVPRO_VIRTUAL_MIDI=1 is set in the environment.
KVLIB2_EXPORT bool LoopbackDevicesEnabled();

// UI thread. The device handles; the log is kept across opens.
std::unique_ptr<OutputDevice> OpenLoopbackOutput();
std::unique_ptr<InputDevice> OpenLoopbackInput(InputCallback callback);

// Tests. A copy of every message sent to the loopback output since the last clear.
KVLIB2_EXPORT std::vector<RecordedMessage> LoopbackOutputLog();
KVLIB2_EXPORT void ClearLoopbackOutputLog();
// How many loopback outputs are open now.
KVLIB2_EXPORT int OpenLoopbackOutputs();
// Makes the loopback output behave as a device that takes time stamps (asks for messages this
// many ns ahead of their due time); 0 restores a plain device.
KVLIB2_EXPORT void SetLoopbackLookaheadNs(std::int64_t ns);
// Marks the open loopback devices as gone (as when a server dies); cleared by the next open.
KVLIB2_EXPORT void SetLoopbackLost(bool lost);

// Tests, any thread: delivers one short message from the loopback input, as a driver would, on the
// calling thread. Answers false when the input is not open and started (the message is dropped).
KVLIB2_EXPORT bool LoopbackInputSend(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
// The same with the driver's time stamp `arrivedNs` (steady clock), as a device that stamps input.
KVLIB2_EXPORT bool LoopbackInputSendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       std::int64_t arrivedNs);

}  // namespace kv
