#include "engine/jack_transport.h"

#include <mutex>
#include <vector>

#include <jack/jack.h>
#include <jack/transport.h>

#include "engine/engine_api.h"
#include "engine/jack_client_name.h"
#include "engine/jack_cycle_reading.h"
#include "engine/seq_locked.h"
#include "engine/transport_position.h"
#include "engine/ui_notifier.h"

namespace kv {

struct JackTransport::Client {
  jack_client_t* jack = nullptr;
  std::atomic<bool> lost{false};
  bool timebase = false;  // the UI thread's: the timebase was taken at the user's asking

  SeqLocked<TransportView> view;
  SeqLocked<TransportRequest> request;
  std::atomic<std::uint64_t> acknowledged{0};
  std::atomic<bool> playbackFollowing{false};
  std::atomic<std::uint64_t> startsAsked{0};
  std::atomic<std::int32_t> tempo{120};
  std::atomic<std::int32_t> beatsPerBar{4};
  std::atomic<std::uint64_t> timebaseCalls{0};

  // The process thread's own.
  std::uint64_t lastTimebaseCalls = 0;
  jack_nframes_t lastFirstFrame = 0;
  std::int64_t frameWraps = 0;
  bool cyclesSeen = false;
  TransportRequest episode;  // the start or relocation being waited for (open while it waits)
  bool askedProgram = false;
  std::int64_t waitedNs = 0;
  std::int64_t lastCycleNs = 0;

  // JACK's process thread: where the transport stands this cycle.
  static int OnProcess(jack_nframes_t frames, void* self) {
    auto* c = static_cast<Client*>(self);
    const JackCycleClock clock = ReadCycleClock(c->jack, frames);
    const jack_nframes_t first = jack_last_frame_time(c->jack);
    if (c->cyclesSeen && first < c->lastFirstFrame) c->frameWraps += std::int64_t{1} << 32;
    c->lastFirstFrame = first;
    c->cyclesSeen = true;
    c->lastCycleNs = clock.lengthNs;
    jack_position_t pos{};
    const jack_transport_state_t state = jack_transport_query(c->jack, &pos);
    // The program's own timebase callback ran last cycle: the description is its own.
    const std::uint64_t calls = c->timebaseCalls.load(std::memory_order_relaxed);
    const bool ours = calls != c->lastTimebaseCalls;
    c->lastTimebaseCalls = calls;
    TransportView v;
    v.cycleFirstFrame = c->frameWraps + first;
    v.startNs = clock.startNs;
    v.lengthNs = clock.lengthNs;
    v.frames = frames;
    v.sampleRate = jack_get_sample_rate(c->jack);
    v.transportFrame = pos.frame;
    v.motion = state == JackTransportRolling   ? TransportMotion::Rolling
               : state == JackTransportStopped ? TransportMotion::Stopped
                                               : TransportMotion::Starting;
    ReadForeignBbt(pos, ours, v.foreignBbt, v.bpm, v.beats, v.tickBeats);
    c->view.Write(v);
    return 0;
  }

  static void ReadForeignBbt(const jack_position_t& pos, bool ours, bool& foreign, double& bpm, double& beats,
                             double& tickBeats) {
    foreign = !ours && (pos.valid & JackPositionBBT) && pos.beats_per_minute > 0 && pos.beats_per_bar > 0 &&
              pos.ticks_per_beat > 0;
    bpm = foreign ? pos.beats_per_minute : 0;
    // A master that gives its tick to a fraction says where it is more finely.
    const bool fine = foreign && (pos.valid & JackTickDouble);
    beats = foreign ? BeatsFromTop(pos.bar, pos.beat, 0, pos.ticks_per_beat, pos.beats_per_bar) +
                          (fine ? pos.tick_double : pos.tick) / pos.ticks_per_beat
                    : 0;
    tickBeats = foreign ? (fine ? 1e-6 : 1.0 / pos.ticks_per_beat) : 0;
  }

  // JACK's process thread, before the process callback, while a start or a relocation waits for
  // the slow clients. Never waits itself.
  static int OnSync(jack_transport_state_t state, jack_position_t* pos, void* self) {
    auto* c = static_cast<Client*>(self);
    if (state != JackTransportStarting) {
      c->CloseEpisode();
      return 1;
    }
    if (!c->episode.open || pos->frame != c->episode.transportFrame || pos->unique_1 != c->lastUnique) {
      c->lastUnique = pos->unique_1;
      c->episode.id += 1;
      c->episode.open = true;
      c->episode.transportFrame = pos->frame;
      ReadForeignBbt(*pos, false, c->episode.foreignBbt, c->episode.bpm, c->episode.beats, c->episode.tickBeats);
      c->request.Write(c->episode);
      c->askedProgram = false;
      c->waitedNs = 0;
    }
    bool ready = false;
    if (c->playbackFollowing.load(std::memory_order_acquire)) {
      ready = c->acknowledged.load(std::memory_order_acquire) == c->episode.id;
    } else {
      // Nothing plays: the program is asked to, and the transport goes on without it after a while.
      if (!c->askedProgram) {
        c->askedProgram = true;
        c->startsAsked.fetch_add(1, std::memory_order_release);
        Notifier().PostToFrame(WMU_TRANSPORT_START, 0, 0);
      }
      c->waitedNs += c->lastCycleNs;
      ready = c->waitedNs > kIdleWaitNs;
    }
    if (ready) c->CloseEpisode();
    return ready ? 1 : 0;
  }

  void CloseEpisode() {
    if (!episode.open) return;
    episode.open = false;
    request.Write(episode);
  }

  // JACK's process thread, after the process callback, while the program is timebase master.
  static void OnTimebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* self) {
    auto* c = static_cast<Client*>(self);
    c->timebaseCalls.fetch_add(1, std::memory_order_relaxed);
    const std::int32_t tempo = c->tempo.load(std::memory_order_relaxed);
    const std::int32_t beatsPerBar = c->beatsPerBar.load(std::memory_order_relaxed);
    const BarBeatTick b = BarBeatTickAt(pos->frame, pos->frame_rate, tempo, beatsPerBar);
    pos->valid = static_cast<jack_position_bits_t>(pos->valid | JackPositionBBT);
    pos->bar = b.bar;
    pos->beat = b.beat;
    pos->tick = b.tick;
    pos->bar_start_tick = b.barStartTick;
    pos->beats_per_bar = static_cast<float>(beatsPerBar);
    pos->beat_type = 4;
    pos->ticks_per_beat = kTransportTicksPerBeat;
    pos->beats_per_minute = tempo;
  }

  static void OnShutdown(void* self) { static_cast<Client*>(self)->lost.store(true, std::memory_order_release); }

  jack_unique_t lastUnique = 0;
};

JackTransport::JackTransport() = default;

JackTransport& JackTransport::Instance() {
  static auto* transport = new JackTransport;  // outlives every static destructor that may stop a playback
  return *transport;
}

namespace {

// A client whose server died is a shell that libjack cannot close safely: it stays, with what its
// threads may still call back into, until the process ends.
void Abandon(std::unique_ptr<JackTransport::Client> client) {
  static std::mutex mutex;
  static auto* abandoned = new std::vector<std::unique_ptr<JackTransport::Client>>;
  std::lock_guard lock(mutex);
  abandoned->push_back(std::move(client));
}

std::unique_ptr<JackTransport::Client> OpenClient() {
  auto c = std::make_unique<JackTransport::Client>();
  c->jack = jack_client_open(JackClientName("Transport").c_str(), JackNoStartServer, nullptr);
  if (!c->jack) return nullptr;
  jack_on_shutdown(c->jack, &JackTransport::Client::OnShutdown, c.get());
  if (jack_set_process_callback(c->jack, &JackTransport::Client::OnProcess, c.get()) != 0 ||
      jack_set_sync_callback(c->jack, &JackTransport::Client::OnSync, c.get()) != 0 || jack_activate(c->jack) != 0) {
    jack_client_close(c->jack);
    return nullptr;
  }
  return c;
}

void CloseClient(std::unique_ptr<JackTransport::Client> c) {
  if (!c) return;
  if (c->lost.load(std::memory_order_acquire)) return Abandon(std::move(c));
  if (c->timebase) jack_release_timebase(c->jack);
  jack_deactivate(c->jack);
  jack_client_close(c->jack);
}

}  // namespace

bool JackTransport::Apply(bool follow, bool timebase) {
  if (client_ && (!follow || client_->lost.load(std::memory_order_acquire))) CloseClient(std::move(client_));
  if (!follow) return false;
  if (!client_) client_ = OpenClient();
  if (!client_) return false;
  // A start that comes before any playback asks the program through the notifier.
  Notifier().EnsureStarted();
  // Taken only when asked for; another client may take it over later, and it is not taken back.
  if (timebase && !client_->timebase)
    client_->timebase =
        jack_set_timebase_callback(client_->jack, 0, &JackTransport::Client::OnTimebase, client_.get()) == 0;
  if (!timebase && client_->timebase) {
    jack_release_timebase(client_->jack);
    client_->timebase = false;
  }
  return true;
}

void JackTransport::Shutdown() {
  CloseClient(std::move(client_));
}

bool JackTransport::Following() const {
  return client_ && !client_->lost.load(std::memory_order_acquire);
}

TransportView JackTransport::View() const {
  return client_ ? client_->view.Read() : TransportView{};
}

TransportRequest JackTransport::Request() const {
  return client_ ? client_->request.Read() : TransportRequest{};
}

void JackTransport::Acknowledge(std::uint64_t id) noexcept {
  if (client_) client_->acknowledged.store(id, std::memory_order_release);
}

void JackTransport::SetPlaybackFollowing(bool following) noexcept {
  if (client_) client_->playbackFollowing.store(following, std::memory_order_release);
}

std::uint64_t JackTransport::StartsAsked() const noexcept {
  return client_ ? client_->startsAsked.load(std::memory_order_acquire) : 0;
}

void JackTransport::Start() noexcept {
  if (Following()) jack_transport_start(client_->jack);
}

void JackTransport::Stop() noexcept {
  if (Following()) jack_transport_stop(client_->jack);
}

void JackTransport::Locate(std::uint32_t transportFrame) noexcept {
  if (Following()) jack_transport_locate(client_->jack, transportFrame);
}

void JackTransport::SetMusic(int tempo, int beatsPerBar) noexcept {
  if (!client_) return;
  client_->tempo.store(tempo > 0 ? tempo : 120, std::memory_order_relaxed);
  client_->beatsPerBar.store(beatsPerBar > 0 ? beatsPerBar : 4, std::memory_order_relaxed);
}

}  // namespace kv
