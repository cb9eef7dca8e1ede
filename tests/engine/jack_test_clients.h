// JACK clients of the tests and benchmarks: a monitor that keeps every MIDI event it receives with
// its frame and the time of that frame, and a keyboard that plays notes at chosen moments, each
// written at the frame where its moment falls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/jack.h>

#include "engine/jack_cycle_clock.h"
#include "engine/midi_message.h"

namespace kvtest {

// The cycle being processed, on the steady clock. JACK's process thread.
kv::JackCycleClock CurrentCycle(jack_client_t* client, jack_nframes_t frames);

struct Arrival {
  kv::MidiMessage message;
  std::uint64_t frame = 0;  // JACK's frame counter: the cycle's first frame plus the event's offset
  std::int64_t atNs = 0;    // the time of that frame, on the steady clock
  std::uint32_t cycleFrames = 0;
  std::int64_t cycleNs = 0;  // the cycle's length
};

class FrameMonitor {
 public:
  // Opens client `clientName` with one MIDI input port "in" on the default server.
  explicit FrameMonitor(const char* clientName);
  // Closes the client unless its server has died (libjack cannot close such a client safely).
  ~FrameMonitor();
  bool Open() const { return client_ != nullptr; }
  std::string PortName() const;
  // Any thread. What has arrived so far.
  std::vector<Arrival> Arrivals() const;
  void Clear() { count_.store(0, std::memory_order_release); }
  // Takes the port away, as a program that quits or a user in a patchbay would.
  void RemovePort();
  // Connects a source port to "in".
  bool ConnectFrom(const std::string& source);

 private:
  static int Process(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);
  jack_client_t* client_ = nullptr;
  std::atomic<jack_port_t*> port_{nullptr};
  std::atomic<bool> serverGone_{false};
  std::array<Arrival, 65536> arrivals_{};
  std::atomic<std::size_t> count_{0};
};

class Keyboard {
 public:
  // Opens client `clientName` with one MIDI output port "out".
  explicit Keyboard(const char* clientName);
  ~Keyboard();
  std::string PortName() const;
  // Any thread: plays `message` at steady time `atNs` (at frame 0 of the next cycle when it is
  // past). One at a time: the next call waits until the last one has been written.
  void PlayAt(const kv::MidiMessage& message, std::int64_t atNs);
  // Whether the last message has been written.
  bool Written() const { return !armed_.load(std::memory_order_acquire); }

 private:
  static int Process(jack_nframes_t frames, void* self);
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  kv::MidiMessage message_;
  std::atomic<std::int64_t> atNs_{0};
  std::atomic<bool> armed_{false};
};

}  // namespace kvtest
