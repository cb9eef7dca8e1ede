#include "engine/jack_midi_devices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "engine/bounded_queue.h"
#include "engine/cycle_placement.h"
#include "engine/engine_errors.h"
#include "engine/jack_client_name.h"
#include "engine/jack_cycle_reading.h"
#include "engine/periodic_timer.h"
#include "engine/seq_locked.h"

namespace kv {

namespace {

std::vector<std::string> ListPorts(unsigned long flags) {
  std::vector<std::string> names;
  jack_client_t* client = jack_client_open(JackClientName("list").c_str(), JackNoStartServer, nullptr);
  if (!client) return names;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
    for (const char** p = ports; *p; ++p)
      if (!IsOwnPortName(*p)) names.emplace_back(*p);
    jack_free(ports);
  }
  jack_client_close(client);
  return names;
}

// One client of the engine's own with one MIDI port, connected to the user's port. It notices the
// server dying (shutdown callback) and the user's port going away (a registration change, checked
// by name on a watcher thread, and twice a second in case a notice is missed).
class JackPortClient {
 public:
  virtual ~JackPortClient() = default;

  bool Lost() const noexcept { return notices_->lost.load(std::memory_order_acquire); }

 protected:
  // UI thread. Opens the client and its port; the subclass's process callback goes with `self`.
  bool Open(const std::string& clientName, const std::string& peer, bool output, JackProcessCallback process,
            void* self, int& error) {
    peer_ = peer;
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
    if (!client_) {
      error = MMSYSERR_BADDEVICEID;
      return false;
    }
    if (!jack_port_by_name(client_, peer.c_str())) {
      error = MMSYSERR_BADDEVICEID;
      return false;
    }
    port_ = jack_port_register(client_, output ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                               output ? JackPortIsOutput : JackPortIsInput, 0);
    if (!port_ || jack_set_process_callback(client_, process, self) != 0) {
      error = MMSYSERR_NOMEM;
      return false;
    }
    jack_on_shutdown(client_, &JackPortClient::OnShutdown, notices_.get());
    jack_set_port_registration_callback(client_, &JackPortClient::OnPortRegistration, notices_.get());
    if (jack_activate(client_) != 0) {
      error = MMSYSERR_ALLOCATED;
      return false;
    }
    active_ = true;
    const std::string own = jack_port_name(port_);
    const int connected =
        output ? jack_connect(client_, own.c_str(), peer.c_str()) : jack_connect(client_, peer.c_str(), own.c_str());
    if (connected != 0 && connected != EEXIST) {
      error = MMSYSERR_ALLOCATED;
      return false;
    }
    // The server uses the graph with the new connection from a following cycle on: two cycles of
    // the client's own (not a span of time, which a busy machine may stretch) before the first
    // message goes out.
    const std::uint64_t connectedAt = cycles_.load(std::memory_order_acquire);
    const std::int64_t giveUp = SteadyNowNs() + 1'000'000'000;
    while (cycles_.load(std::memory_order_acquire) < connectedAt + 2 && SteadyNowNs() < giveUp && !Lost())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    watcher_ = std::thread([this] { WatchPeer(); });
    error = MMSYSERR_NOERROR;
    return true;
  }

  // UI thread, from the subclass's destructor: the process callback ends here.
  void Close() {
    if (watcher_.joinable()) {
      {
        std::lock_guard lock(notices_->mutex);
        notices_->closing = true;
      }
      notices_->wake.notify_all();
      watcher_.join();
    }
    if (!client_) return;
    // After the server died the client is a shell that libjack cannot close safely: it is left
    // to the process exit, and so is what its notification thread may still call back into.
    if (notices_->serverGone.load(std::memory_order_acquire)) {
      static std::mutex abandonedMutex;
      static auto* abandoned = new std::vector<std::unique_ptr<Notices>>;  // reachable until the exit
      std::lock_guard lock(abandonedMutex);
      abandoned->push_back(std::move(notices_));
      return;
    }
    if (active_) jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
  }

  // JACK's process thread, at the start of every cycle.
  void CountCycle() noexcept { cycles_.fetch_add(1, std::memory_order_release); }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;

 private:
  // What JACK's notification thread reports, apart from the device: a client abandoned with its
  // dead server may still call back after the device is gone.
  struct Notices {
    std::atomic<bool> lost{false};
    std::atomic<bool> serverGone{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool closing = false;
    bool recheck = false;
  };

  // JACK's notification thread.
  static void OnShutdown(void* notices) {
    auto* n = static_cast<Notices*>(notices);
    n->serverGone.store(true, std::memory_order_release);
    n->lost.store(true, std::memory_order_release);
  }
  // JACK's notification thread: only wakes the watcher, which may call into libjack.
  static void OnPortRegistration(jack_port_id_t, int registered, void* notices) {
    if (registered) return;
    auto* n = static_cast<Notices*>(notices);
    {
      std::lock_guard lock(n->mutex);
      n->recheck = true;
    }
    n->wake.notify_all();
  }
  // The watcher thread.
  void WatchPeer() {
    Notices& n = *notices_;
    std::unique_lock lock(n.mutex);
    while (!n.closing) {
      n.wake.wait_for(lock, std::chrono::milliseconds(500), [&n] { return n.closing || n.recheck; });
      if (n.closing) break;
      n.recheck = false;
      lock.unlock();
      if (!n.serverGone.load(std::memory_order_acquire) && !jack_port_by_name(client_, peer_.c_str()))
        n.lost.store(true, std::memory_order_release);
      lock.lock();
    }
  }

  std::atomic<std::uint64_t> cycles_{0};
  std::string peer_;
  bool active_ = false;
  std::unique_ptr<Notices> notices_ = std::make_unique<Notices>();
  std::thread watcher_;
};

class JackMidiOutput final : public OutputDevice, public FrameClock, public JackPortClient {
 public:
  bool Open(const std::string& peer, int& error) {
    return JackPortClient::Open(JackClientName("Out"), peer, true, &JackMidiOutput::OnProcess, this, error);
  }
  ~JackMidiOutput() override {
    // What is queued still reaches the port, in order, before the client closes: the end of a
    // playback and its last notes are not cut off. Bounded, so a stalled server cannot hold the
    // caller.
    const std::int64_t giveUp = SteadyNowNs() + 2 * kJackMidiLookahead.count() + 400'000'000;
    while (!JackPortClient::Lost() && SteadyNowNs() < giveUp &&
           (queued_.load(std::memory_order_acquire) > 0 || SteadyNowNs() < lastDueNs_.load() + cycleNs_.load()))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Close();
  }

  // Timer and input threads: into the ring, for the process callback.
  void Send(const MidiMessage& message, SteadyTime due) noexcept override {
    const std::int64_t dueNs = ToNanoseconds(due);
    if (!Queue({message, dueNs, MessageTiming::SteadyNs, false, 0})) return;
    std::int64_t last = lastDueNs_.load(std::memory_order_relaxed);
    while (last < dueNs && !lastDueNs_.compare_exchange_weak(last, dueNs, std::memory_order_relaxed)) {
    }
  }
  std::chrono::nanoseconds Lookahead() const noexcept override { return kJackMidiLookahead; }
  bool Lost() const noexcept override { return JackPortClient::Lost(); }
  FrameClock* Frames() noexcept override { return this; }

  FrameCycle LastCycle() const noexcept override { return lastCycle_.Read(); }
  void SendAtFrame(const MidiMessage& message, std::int64_t frame, FrameBase base, bool droppable) noexcept override {
    const MessageTiming timing = base == FrameBase::Server ? MessageTiming::ServerFrame : MessageTiming::TransportFrame;
    Queue({message, frame, timing, droppable, generation_.load(std::memory_order_relaxed)});
  }
  void SetLateLimit(std::int64_t frames) noexcept override { lateLimit_.store(frames, std::memory_order_relaxed); }
  void DropTransportMessages() noexcept override { generation_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  using Timed = HeldMessage;
  struct AtFrame {
    MidiMessage message;
    std::int64_t frame = 0;
  };
  bool Queue(const Timed& item) noexcept {
    queued_.fetch_add(1, std::memory_order_acq_rel);
    if (ring_.TryPush(item)) return true;
    queued_.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }

  // JACK's process thread: never allocates, locks or blocks.
  static int OnProcess(jack_nframes_t frames, void* self) {
    static_cast<JackMidiOutput*>(self)->Process(frames);
    return 0;
  }

  // The cycle's first frame on a counter that goes on past the server's 32 bits.
  std::int64_t WidenedFirstFrame() noexcept {
    const jack_nframes_t first = jack_last_frame_time(client_);
    if (cyclesSeen_ && first < lastFirstFrame_) frameWraps_ += std::int64_t{1} << 32;
    lastFirstFrame_ = first;
    cyclesSeen_ = true;
    return frameWraps_ + first;
  }

  void Process(jack_nframes_t frames) {
    CountCycle();
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    const JackCycleClock clock = ReadCycleClock(client_, frames);
    cycleNs_.store(clock.lengthNs, std::memory_order_relaxed);
    const FrameCycle cycle{WidenedFirstFrame(), clock.startNs, clock.lengthNs, frames, jack_get_sample_rate(client_)};
    lastCycle_.Write(cycle);
    jack_position_t position;
    const jack_transport_state_t transport = jack_transport_query(client_, &position);
    const CycleView view{clock,
                         cycle.firstFrame,
                         transport == JackTransportRolling   ? TransportMotion::Rolling
                         : transport == JackTransportStopped ? TransportMotion::Stopped
                                                             : TransportMotion::Starting,
                         position.frame,
                         generation_.load(std::memory_order_acquire),
                         lateLimit_.load(std::memory_order_relaxed)};
    Timed item;
    while (pendingCount_ < pending_.size() && ring_.TryPop(item)) pending_[pendingCount_++] = item;
    // The messages due in this cycle, in the order they were sent, sorted stably by frame: an echo
    // that is already late may go ahead of notes sent before it but due later.
    std::size_t due = 0, kept = 0, dropped = 0;
    for (std::size_t i = 0; i < pendingCount_; ++i) {
      const Placement at = PlaceInCycle(pending_[i], view);
      if (at.fate == Placement::Fate::Drop) {
        ++dropped;
      } else if (at.fate == Placement::Fate::Place && at.offset < static_cast<std::int64_t>(frames) &&
                 due < now_.size()) {
        std::size_t slot = due++;
        while (slot > 0 && now_[slot - 1].frame > at.offset) {
          now_[slot] = now_[slot - 1];
          --slot;
        }
        now_[slot] = {pending_[i].message, at.offset};
      } else {
        pending_[kept++] = pending_[i];
      }
    }
    std::size_t written = 0;
    while (written < due && jack_midi_event_write(buffer, static_cast<jack_nframes_t>(now_[written].frame),
                                                  now_[written].message.bytes, now_[written].message.size) == 0)
      ++written;
    // A port buffer holds only so many events (a few dozen at 64 frames); after a stall the late
    // ones may be many. What does not fit goes first in the next cycle, still in order.
    const std::size_t over = std::min(due - written, pending_.size() - kept);
    for (std::size_t i = kept; i-- > 0;) pending_[i + over] = pending_[i];
    for (std::size_t i = 0; i < over; ++i)
      pending_[i] = {now_[written + i].message, 0, MessageTiming::SteadyNs, false, 0};
    pendingCount_ = kept + over;
    queued_.fetch_sub(static_cast<int>(due - over + dropped), std::memory_order_acq_rel);
  }

  // 350 BPM at 16 divisions with every line hit sends about 2,500 messages a second, 250 within the
  // lookahead; what does not fit is dropped rather than blocking the timer.
  BoundedQueue<Timed, 2048> ring_;
  std::array<Timed, 4096> pending_{};
  std::size_t pendingCount_ = 0;
  std::array<AtFrame, 1024> now_{};
  std::atomic<int> queued_{0};
  std::atomic<std::int64_t> lastDueNs_{0};
  std::atomic<std::int64_t> cycleNs_{0};
  std::atomic<std::int64_t> lateLimit_{std::numeric_limits<std::int64_t>::max()};
  std::atomic<std::uint32_t> generation_{0};
  SeqLocked<FrameCycle> lastCycle_;
  // The process thread's own.
  jack_nframes_t lastFirstFrame_ = 0;
  std::int64_t frameWraps_ = 0;
  bool cyclesSeen_ = false;
};

class JackMidiInput final : public InputDevice, public JackPortClient {
 public:
  explicit JackMidiInput(InputCallback callback) : callback_(callback) {}
  bool Open(const std::string& peer, int& error) {
    return JackPortClient::Open(JackClientName("In"), peer, false, &JackMidiInput::OnProcess, this, error);
  }
  ~JackMidiInput() override {
    Stop();
    Close();
  }
  void Start() override { started_.store(true, std::memory_order_release); }
  void Stop() override { started_.store(false, std::memory_order_release); }
  bool Lost() const noexcept override { return JackPortClient::Lost(); }
  bool StampsFrames() const noexcept override { return true; }

 private:
  // JACK's process thread: the callback runs here, so it must not allocate or block either.
  static int OnProcess(jack_nframes_t frames, void* self) {
    static_cast<JackMidiInput*>(self)->Process(frames);
    return 0;
  }
  void Process(jack_nframes_t frames) {
    CountCycle();
    void* buffer = jack_port_get_buffer(port_, frames);
    if (!started_.load(std::memory_order_acquire)) return;
    const JackCycleClock clock = ReadCycleClock(client_, frames);
    const jack_nframes_t first = jack_last_frame_time(client_);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3) continue;
      MidiMessage m;
      for (std::size_t b = 0; b < event.size; ++b) m.bytes[b] = event.buffer[b];
      m.size = static_cast<std::uint8_t>(event.size);
      callback_(MIM_DATA, m.Packed(), clock.TimeOf(event.time), static_cast<jack_nframes_t>(first + event.time));
    }
  }

  InputCallback callback_;
  std::atomic<bool> started_{false};
};

}  // namespace

JackCycleClock ReadCycleClock(jack_client_t* client, jack_nframes_t frames) {
  jack_nframes_t currentFrames = 0;
  jack_time_t currentUsecs = 0, nextUsecs = 0;
  float periodUsecs = 0;
  jack_get_cycle_times(client, &currentFrames, &currentUsecs, &nextUsecs, &periodUsecs);
  std::int64_t bestGap = INT64_MAX, steadyNs = 0;
  jack_time_t jackUsecs = 0;
  for (int attempt = 0; attempt < 4 && bestGap > 2'000; ++attempt) {
    const std::int64_t before = SteadyNowNs();
    const jack_time_t jack = jack_get_time();
    const std::int64_t after = SteadyNowNs();
    if (after - before < bestGap) {
      bestGap = after - before;
      steadyNs = before + (after - before) / 2;
      jackUsecs = jack;
    }
  }
  return JackCycleClock::FromCycle(currentUsecs, nextUsecs, frames, jack_get_sample_rate(client), steadyNs, jackUsecs);
}

std::vector<std::string> ListJackMidiOutputs() {
  return ListPorts(JackPortIsInput);
}

std::vector<std::string> ListJackMidiInputs() {
  return ListPorts(JackPortIsOutput);
}

std::unique_ptr<OutputDevice> OpenJackMidiOutput(const std::string& portName, int& error) {
  auto device = std::make_unique<JackMidiOutput>();
  if (!device->Open(portName, error)) return nullptr;
  return device;
}

std::unique_ptr<InputDevice> OpenJackMidiInput(const std::string& portName, InputCallback callback, int& error) {
  auto device = std::make_unique<JackMidiInput>(callback);
  if (!device->Open(portName, error)) return nullptr;
  return device;
}

}  // namespace kv
