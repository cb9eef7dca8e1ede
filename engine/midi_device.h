// The device layer's two interfaces: an output that takes short messages (with the time they are
// due, for devices that can schedule) and an input that delivers short messages to a callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/midi_message.h"

namespace kv {

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // Timer thread and input thread (thru), possibly at once: sends one message. Devices that take
  // time stamps make it sound at `due`; the others send it now. Never allocates or blocks.
  virtual void Send(const MidiMessage& message, SteadyTime due) noexcept = 0;
  // How long before the due time this device wants its messages (0: send at the due time).
  virtual std::chrono::nanoseconds Lookahead() const noexcept { return std::chrono::nanoseconds(0); }
  // Any thread: the device has gone away (its server died, it was unplugged).
  virtual bool Lost() const noexcept { return false; }
};

// Called on the input driver's thread for every short message, in the shape of the old MIDI input
// callback: message code (MIM_DATA), the packed message, and when it arrived on the steady clock
// (ns) as exactly as the driver knows it (JACK: the time of the event's frame).
using InputCallback = void (*)(std::uint32_t messageCode, std::uint32_t packedMessage, std::int64_t arrivedNs);
inline constexpr std::uint32_t MIM_DATA = 963;

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // UI thread. Messages reach the callback only between Start and Stop.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Any thread.
  virtual bool Lost() const noexcept { return false; }
};

}  // namespace kv
