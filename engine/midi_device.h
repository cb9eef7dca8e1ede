// The device layer's two interfaces: an output that takes short messages (with the time they are
// due, for devices that can schedule) and an input that delivers short messages to a callback.
// An output on a JACK server also counts its frames: a playback on it schedules on that counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/midi_message.h"

namespace kv {

// No frame: the message or the input event is timed on the steady clock only.
inline constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::min();

// The last process cycle of a frame-counting device: its first frame on the server's frame counter
// (kept growing past the counter's 32 bits) and on the steady clock.
struct FrameCycle {
  std::int64_t firstFrame = 0;
  std::int64_t startNs = 0;
  std::int64_t lengthNs = 0;  // until the next cycle's first frame, by the server's estimate
  std::uint32_t frames = 0;
  std::uint32_t sampleRate = 0;

  bool Valid() const { return frames > 0 && sampleRate > 0 && lengthNs > 0; }
  // The frame the server reaches at steady time `ns` (by this cycle's rate), and the other way.
  std::int64_t FrameAt(std::int64_t ns) const {
    return firstFrame + static_cast<std::int64_t>(static_cast<long double>(ns - startNs) * frames / lengthNs);
  }
  std::int64_t NsOf(std::int64_t frame) const {
    return startNs + static_cast<std::int64_t>(static_cast<long double>(frame - firstFrame) * lengthNs / frames);
  }
  // A frame of the server's 32-bit counter (an input event's), on this cycle's growing counter.
  std::int64_t Widen(std::uint32_t frame) const {
    return firstFrame + static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(firstFrame));
  }
};

// Where a frame counts from: the server's frame counter, or the JACK transport's position (which
// the device maps into each cycle while the transport rolls, so that it may be sent before the
// transport has started).
enum class FrameBase : std::uint8_t { Server, Transport };

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Any thread. The cycle the device ran last (not Valid before its first).
  virtual FrameCycle LastCycle() const noexcept = 0;
  // Timer and input threads: sounds `message` at `frame`. One whose frame has passed goes at the
  // first frame of the next cycle, in order; a `droppable` one more than the late limit behind is
  // left out instead (after a stall: it would only come in a burst). Transport frames wait while
  // the transport is starting and are left out once it has stopped.
  virtual void SendAtFrame(const MidiMessage& message, std::int64_t frame, FrameBase base, bool droppable) noexcept = 0;
  // UI thread, before a playback: how many frames late a droppable message may still go.
  virtual void SetLateLimit(std::int64_t frames) noexcept = 0;
  // Timer thread: every transport-framed message sent before this call is left out (the transport
  // has moved to another place).
  virtual void DropTransportMessages() noexcept = 0;
};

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
  // The device's frame counter, for devices on a JACK server (nullptr for the others).
  virtual FrameClock* Frames() noexcept { return nullptr; }
};

// Called on the input driver's thread for every short message, in the shape of the old MIDI input
// callback: message code (MIM_DATA), the packed message, when it arrived on the steady clock (ns) as
// exactly as the driver knows it (JACK: the time of the event's frame), and on JACK its frame on
// the server's 32-bit counter (kNoFrame elsewhere).
using InputCallback = void (*)(std::uint32_t messageCode, std::uint32_t packedMessage, std::int64_t arrivedNs,
                               std::int64_t arrivedFrame);
inline constexpr std::uint32_t MIM_DATA = 963;

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // UI thread. Messages reach the callback only between Start and Stop.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Any thread.
  virtual bool Lost() const noexcept { return false; }
  // Whether the callback gets each event's frame (JACK).
  virtual bool StampsFrames() const noexcept { return false; }
};

}  // namespace kv
