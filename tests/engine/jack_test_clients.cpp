/*
 * Two JACK clients let tests receive and send MIDI at exact frames: one records what reaches its
 * input port, the other writes a prepared sequence to its output port. Their process callbacks run
 * on JACK's own thread and share plain arrays with the test thread without a lock. Atomic counters
 * and a flag, stored with release after the data and loaded with acquire before it, tell the other
 * side which entries it may read. Callbacks are installed before jack_activate, because cycles
 * start with it.
 */
#include "tests/engine/jack_test_clients.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <jack/midiport.h>

#include "engine/jack_cycle_reading.h"

namespace kvtest {

FrameMonitor::FrameMonitor(const char* clientName) {
  client_ = jack_client_open(clientName, JackNoStartServer, nullptr);
  if (!client_) return;
  port_.store(jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
  jack_on_shutdown(client_, &FrameMonitor::OnShutdown, this);
  jack_set_process_callback(client_, &FrameMonitor::Process, this);
  jack_activate(client_);
}

FrameMonitor::~FrameMonitor() {
  if (!client_ || serverGone_.load()) return;
  jack_deactivate(client_);
  jack_client_close(client_);
}

std::string FrameMonitor::PortName() const {
  jack_port_t* port = port_.load();
  return port ? jack_port_name(port) : std::string();
}

std::vector<Arrival> FrameMonitor::Arrivals() const {
  // Process raises count_ only after filling the entries below it, so this copy can be taken while
  // the callback goes on appending.
  const std::size_t n = std::min(count_.load(std::memory_order_acquire), arrivals_.size());
  return std::vector<Arrival>(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(n));
}

void FrameMonitor::RemovePort() {
  // With null swapped in first, later cycles leave Process early, and a second call finds nothing
  // to unregister.
  jack_port_t* port = port_.exchange(nullptr);
  // The process callback may still hold the old pointer for this cycle: let it finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  if (port) jack_port_unregister(client_, port);
}

bool FrameMonitor::ConnectFrom(const std::string& source) {
  if (!client_) return false;
  // A port of a client that has registered it but is not active yet cannot be connected: a client
  // started just now (another program) may need a moment.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    const int result = jack_connect(client_, source.c_str(), PortName().c_str());
    // EEXIST means the ports are connected already, which counts as success.
    if (result == 0 || result == EEXIST) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int FrameMonitor::Process(jack_nframes_t frames, void* self) {
  auto* m = static_cast<FrameMonitor*>(self);
  jack_port_t* port = m->port_.load();
  if (!port) return 0;
  void* buffer = jack_port_get_buffer(port, frames);
  const kv::JackCycleClock clock = kv::ReadCycleClock(m->client_, frames);
  const jack_nframes_t first = jack_last_frame_time(m->client_);
  m->lastCycle_.store(first, std::memory_order_release);
  jack_position_t position{};
  const bool rolling = jack_transport_query(m->client_, &position) == JackTransportRolling;
  std::size_t at = m->count_.load(std::memory_order_relaxed);
  const jack_nframes_t events = jack_midi_get_event_count(buffer);
  // Once the array is full, further events are dropped instead of overwriting earlier ones; Clear
  // makes room again.
  for (jack_nframes_t i = 0; i < events && at < m->arrivals_.size(); ++i) {
    jack_midi_event_t e;
    // Messages longer than three bytes, such as SysEx, are skipped.
    if (jack_midi_event_get(&e, buffer, i) != 0 || e.size == 0 || e.size > 3) continue;
    Arrival& a = m->arrivals_[at++];
    a.message = {};
    for (std::size_t b = 0; b < e.size; ++b) a.message.bytes[b] = e.buffer[b];
    a.message.size = static_cast<std::uint8_t>(e.size);
    // e.time counts from the start of the cycle: an event at offset 100 in a cycle that starts at
    // frame 48000 gets frame 48100.
    a.frame = static_cast<std::uint64_t>(first) + e.time;
    a.cycleFrames = frames;
    a.cycleFrame = first;
    a.cycleStartNs = clock.startNs;
    a.rolling = rolling;
    a.transportFrame = static_cast<std::uint64_t>(position.frame) + e.time;
  }
  m->count_.store(at, std::memory_order_release);
  return 0;
}

void FrameMonitor::OnShutdown(void* self) {
  static_cast<FrameMonitor*>(self)->serverGone_.store(true);
}

Keyboard::Keyboard(const char* clientName) {
  client_ = jack_client_open(clientName, JackNoStartServer, nullptr);
  if (!client_) return;
  port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client_, &Keyboard::Process, this);
  jack_activate(client_);
}

Keyboard::~Keyboard() {
  if (!client_) return;
  jack_deactivate(client_);
  jack_client_close(client_);
}

std::string Keyboard::PortName() const {
  return port_ ? jack_port_name(port_) : std::string();
}

void Keyboard::PlaySequence(std::vector<Timed> sequence) {
  // Disarming comes first, because Process reads and writes sequence_ without a lock whenever the
  // flag is set; replacing the vector under it would free memory in use.
  sequenceArmed_.store(false, std::memory_order_release);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a cycle in progress finishes
  sequence_ = std::move(sequence);
  sequenceNext_.store(0, std::memory_order_relaxed);
  sequenceArmed_.store(true, std::memory_order_release);
}

int Keyboard::Process(jack_nframes_t frames, void* self) {
  auto* k = static_cast<Keyboard*>(self);
  void* buffer = jack_port_get_buffer(k->port_, frames);
  jack_midi_clear_buffer(buffer);
  if (!k->sequenceArmed_.load(std::memory_order_acquire)) return 0;
  const auto first = static_cast<std::int64_t>(jack_last_frame_time(k->client_));
  std::size_t next = k->sequenceNext_.load(std::memory_order_relaxed);
  for (; next < k->sequence_.size(); ++next) {
    Timed& t = k->sequence_[next];
    // Signed arithmetic lets a late message go negative and be clamped: atFrame 1000 in a cycle
    // starting at 1024 gives -24, so it is written at offset 0 with writtenFrame 1024.
    const std::int64_t frame = std::max<std::int64_t>(0, t.atFrame - first);
    // This message belongs to a later cycle, and so do those after it, as the sequence is in
    // order. With 256 frames from 1024, atFrame 1300 gives 276 and waits; the next cycle, from
    // 1280, writes it at offset 20.
    if (frame >= static_cast<std::int64_t>(frames)) break;
    jack_midi_event_write(buffer, static_cast<jack_nframes_t>(frame), t.message.bytes, t.message.size);
    t.writtenCycle = static_cast<std::uint64_t>(first);
    t.writtenFrame = t.writtenCycle + static_cast<std::uint64_t>(frame);
  }
  // The release makes writtenCycle and writtenFrame visible to a thread that sees SequenceDone
  // return true.
  k->sequenceNext_.store(next, std::memory_order_release);
  return 0;
}

}  // namespace kvtest
