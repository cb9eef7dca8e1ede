// JACK clients of the tests and benchmarks: a monitor that keeps every MIDI event it receives with
// its frame and its cycle, and a keyboard that plays messages at chosen frames of the server's
// counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/jack.h>

#include "engine/midi_message.h"

namespace kvtest {

struct Arrival {
  kv::MidiMessage message;
  std::uint64_t frame = 0;  // JACK's frame counter: the cycle's first frame plus the event's offset
  std::uint32_t cycleFrames = 0;
  std::uint64_t cycleFrame = 0;      // the cycle's first frame
  std::int64_t cycleStartNs = 0;     // and its time, on the steady clock
  bool rolling = false;              // the JACK transport rolled in that cycle,
  std::uint64_t transportFrame = 0;  // and was at this frame at the event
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
  // Any thread. The first frame of the last cycle the monitor ran.
  std::uint64_t LastCycleFrame() const { return lastCycle_.load(std::memory_order_acquire); }
  void Clear() { count_.store(0, std::memory_order_release); }
  // Takes the port away, as a program that quits or a user in a patchbay would.
  void RemovePort();
  // Connects a source port to "in" (waiting a little for a client that is still starting).
  bool ConnectFrom(const std::string& source);

 private:
  static int Process(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);
  jack_client_t* client_ = nullptr;
  std::atomic<jack_port_t*> port_{nullptr};
  std::atomic<bool> serverGone_{false};
  std::vector<Arrival> arrivals_ = std::vector<Arrival>(65536);  // sized before the process callback runs
  std::atomic<std::size_t> count_{0};
  std::atomic<std::uint64_t> lastCycle_{0};
};

class Keyboard {
 public:
  // Opens client `clientName` with one MIDI output port "out".
  explicit Keyboard(const char* clientName);
  ~Keyboard();
  std::string PortName() const;
  // Any thread, while nothing else is being played: plays every message of `sequence` at its frame
  // (in order; at the cycle's first frame when that has passed), independent of the calling
  // thread's timing.
  struct Timed {
    kv::MidiMessage message;
    std::int64_t atFrame = 0;        // of the server's frame counter
    std::uint64_t writtenFrame = 0;  // filled in as it is written, with the first frame of its cycle
    std::uint64_t writtenCycle = 0;
  };
  void PlaySequence(std::vector<Timed> sequence);
  // Whether the whole sequence has been written, and where each message went.
  bool SequenceDone() const { return sequenceNext_.load(std::memory_order_acquire) >= sequence_.size(); }
  const std::vector<Timed>& Sequence() const { return sequence_; }

 private:
  static int Process(jack_nframes_t frames, void* self);
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::vector<Timed> sequence_;
  std::atomic<std::size_t> sequenceNext_{0};
  std::atomic<bool> sequenceArmed_{false};
};

}  // namespace kvtest
