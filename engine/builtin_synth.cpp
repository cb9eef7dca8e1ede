#include "engine/builtin_synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include <fluidsynth.h>

#include "engine/bounded_queue.h"
#include "engine/engine_errors.h"
#include "engine/jack_client_name.h"
#include "engine/jack_watch.h"
#include "engine/periodic_timer.h"
#include "engine/phase_aligned_synth.h"
#include "engine/sound_font.h"

namespace kv {

namespace {

// Preferred audio outputs, best first; only those FluidSynth was built with are tried.
constexpr const char* kDriverOrder[] = {"pipewire", "pulseaudio", "jack",      "alsa", "coreaudio", "wasapi", "dsound",
                                        "waveout",  "sdl2",       "portaudio", "oss",  "opensles",  "oboe"};

struct QueuedMessage {
  std::int64_t dueNs = 0;
  MidiMessage message;
};

// The synthesizer with its audio output. Made at the first open and kept to the library's unload.
class LiveSynth {
 public:
  ~LiveSynth() { Close(); }

  // UI thread. `report` receives what the user must hear about the font, to be shown once the
  // caller has let go of its lock (the box runs an event loop).
  bool Open(int& error, std::string& report) {
    const std::string font = ConfiguredSoundFont();
    // The sound server went away (and may be back): a new output, the same synthesizer if it fits.
    if (driver_ && DriverLost()) CloseDriver();
    if (driver_ && font == fontSetting_) return true;
    // Another font: a fresh synthesizer on a fresh output, so the audio thread never sees a swap.
    if (driver_) Close();
    if (!OpenDriver(error)) return false;
    // The driver settles the sample rate (JACK imposes the server's).
    double rate = 48000;
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
    if (!synth_ || font != fontSetting_ || rate != rate_) {
      synth_.reset();
      SynthOptions options;
      options.soundFont = font;
      options.sampleRate = rate;
      auto synth = CreateSynthOrFallback(options, report);
      if (!synth) {
        SetEngineErrorDetail(kErrorSynthSoundFont, report);
        report.clear();
        Close();
        error = kErrorSynthSoundFont;
        return false;
      }
      rate_ = rate;
      fontSetting_ = font;
      synth_ = std::move(synth);
    }
    ready_.store(synth_.get(), std::memory_order_release);
    return true;
  }

  // Timer and input threads.
  void Push(const MidiMessage& m, SteadyTime due) noexcept {
    const std::int64_t dueNs = ToNanoseconds(due);
    // Messages already due (the thru echo, a late tick) must not wait behind scheduled ones.
    if (dueNs <= SteadyNowNs()) {
      immediate_.TryPush({dueNs, m});
    } else {
      scheduled_.TryPush({dueNs, m});
    }
  }

  std::int64_t LookaheadNs() const noexcept { return lookaheadNs_.load(std::memory_order_relaxed); }
  // Any thread. The output plays no more: its JACK server died, or the driver's thread ended (the
  // pulseaudio driver ends it when a write fails, as when the sound server restarts, and says
  // nothing else).
  bool DriverLost() const noexcept {
    return (jackWatch_ && jackWatch_->Lost()) || (link_ && link_->threadEnded.load(std::memory_order_acquire));
  }

  // UI thread and unload.
  void Close() {
    CloseDriver();
    synth_.reset();
    fontSetting_.clear();
  }

 private:
  // What the driver's thread is handed. It outlives that thread: it is freed only once deleting
  // the driver has joined the thread, or left behind with an abandoned driver.
  struct DriverLink {
    std::atomic<LiveSynth*> synth{nullptr};
    std::atomic<bool> threadEnded{false};
  };

  // Lives in the driver's thread and marks its link when the thread ends.
  struct ThreadEndMark {
    std::atomic<bool>* ended = nullptr;
    ~ThreadEndMark() {
      if (ended) ended->store(true, std::memory_order_release);
    }
  };

  // UI thread: the first audio output, in the order of preference, that opens.
  bool OpenDriver(int& error) {
    QuietFluidSynthLog();
    std::vector<std::string> compiled;
    settings_ = new_fluid_settings();
    fluid_settings_foreach_option(settings_, "audio.driver", &compiled,
                                  [](void* data, const char*, const char* option) {
                                    static_cast<std::vector<std::string>*>(data)->push_back(option);
                                  });
    std::string tried;
    std::vector<std::string> order;
    if (const char* forced = std::getenv("KVPRO_AUDIO_DRIVER")) order.push_back(forced);
    for (const char* d : kDriverOrder)
      if (std::find(compiled.begin(), compiled.end(), d) != compiled.end()) order.push_back(d);
    // Nothing meant for an output that has gone is heard on the next one. No driver thread runs
    // now, so the audio side's state is this thread's until the new one starts.
    QueuedMessage stale;
    while (immediate_.TryPop(stale) || scheduled_.TryPop(stale)) {
    }
    held_ = 0;
    anchored_ = false;
    link_ = std::make_unique<DriverLink>();
    link_->synth.store(this, std::memory_order_release);
    for (const auto& name : order) {
      fluid_settings_setstr(settings_, "audio.driver", name.c_str());
      fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
      fluid_settings_setstr(settings_, "audio.jack.id", JackClientName("Synth").c_str());
      fluid_settings_setnum(settings_, "synth.sample-rate", 48000);
      if (name == "jack") {
        // FluidSynth's JACK driver would start a server of its own: only use one that runs.
        if (!JackServerRunning()) {
          tried += (tried.empty() ? "" : ", ") + name;
          continue;
        }
        jackWatch_ = JackWatch::Open();
      }
      driver_ = new_fluid_audio_driver2(settings_, &LiveSynth::Callback, link_.get());
      if (driver_) {
        driverName_ = name;
        return true;
      }
      jackWatch_.reset();
      tried += (tried.empty() ? "" : ", ") + name;
    }
    SetEngineErrorDetail(kErrorSynthNoAudio, tried.empty() ? "FluidSynth has no audio drivers" : tried);
    delete_fluid_settings(settings_);
    settings_ = nullptr;
    link_.reset();
    error = kErrorSynthNoAudio;
    return false;
  }

  // UI thread: ends the audio output. The synthesizer stays for the next one.
  void CloseDriver() {
    ready_.store(nullptr, std::memory_order_release);
    if (driver_ && driverName_ == "jack" && DriverLost()) {
      // A driver whose JACK server died would wait for the server on deletion: it is left behind,
      // with everything its thread might still touch.
      link_->synth.store(nullptr, std::memory_order_release);
      (void)link_.release();
      (void)synth_.release();
      fontSetting_.clear();
      settings_ = nullptr;
    } else if (driver_) {
      delete_fluid_audio_driver(driver_);
    }
    driver_ = nullptr;
    driverName_.clear();
    link_.reset();
    jackWatch_.reset();
    if (settings_) delete_fluid_settings(settings_);
    settings_ = nullptr;
  }

  // The audio driver's thread.
  static int Callback(void* data, int len, int, float*[], int nout, float* out[]) {
    auto* link = static_cast<DriverLink*>(data);
    // The first call on a thread registers the mark's destructor (one small allocation in the C
    // library); later calls only point it at this link.
    thread_local ThreadEndMark mark;
    mark.ended = &link->threadEnded;
    for (int i = 0; i < nout; ++i) std::fill(out[i], out[i] + len, 0.0f);
    LiveSynth* self = link->synth.load(std::memory_order_acquire);
    if (!self) return FLUID_OK;
    PhaseAlignedSynth* synth = self->ready_.load(std::memory_order_acquire);
    if (!synth || nout < 2 || len <= 0) return FLUID_OK;
    self->Render(*synth, len, out[0], out[1]);
    return FLUID_OK;
  }

  void Render(PhaseAlignedSynth& synth, int len, float* left, float* right) {
    const std::int64_t now = SteadyNowNs();
    const double nsPerFrame = 1e9 / rate_;
    // Frame `anchorFrame_` is heard at `anchorNs_` (plus the driver's constant latency). The anchor
    // follows the callbacks slowly, so their jitter never moves a note, and jumps after a dropout.
    const double predicted = anchorNs_ + static_cast<double>(frame_ - anchorFrame_) * nsPerFrame;
    const double drift = static_cast<double>(now) - predicted;
    const double period = len * nsPerFrame;
    if (!anchored_ || std::abs(drift) > 4 * period + 20e6) {
      anchorNs_ = static_cast<double>(now);
      anchorFrame_ = frame_;
      anchored_ = true;
    } else {
      anchorNs_ += drift / 256;
    }
    lookaheadNs_.store(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(2 * period) + 3'000'000, 5'000'000, 100'000'000),
        std::memory_order_relaxed);

    QueuedMessage q;
    while (held_ < kHeld && immediate_.TryPop(q))
      heldMessages_[held_++] = {std::numeric_limits<std::int64_t>::min(), q.message};
    while (held_ < kHeld && scheduled_.TryPop(q)) heldMessages_[held_++] = q;
    int count = 0;
    int kept = 0;
    for (int i = 0; i < held_; ++i) {
      const QueuedMessage& h = heldMessages_[i];
      std::int64_t offset = 0;
      if (h.dueNs != std::numeric_limits<std::int64_t>::min()) {
        const double frame =
            static_cast<double>(anchorFrame_) + (static_cast<double>(h.dueNs) - anchorNs_) / nsPerFrame;
        offset = static_cast<std::int64_t>(std::llround(frame)) - frame_;
      }
      if (offset < len && count < kHeld) {
        timed_[count++] = {static_cast<int>(std::max<std::int64_t>(0, offset)), h.message};
      } else {
        heldMessages_[kept++] = h;
      }
    }
    held_ = kept;
    // Insertion sort: stable, in place, and the audio thread must not allocate.
    for (int i = 1; i < count; ++i) {
      const TimedMessage t = timed_[i];
      int j = i;
      for (; j > 0 && timed_[j - 1].offset > t.offset; --j) timed_[j] = timed_[j - 1];
      timed_[j] = t;
    }
    synth.Render(len, left, right, timed_, count);
    frame_ += len;
  }

  static constexpr int kHeld = 4096;

  fluid_settings_t* settings_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  std::string driverName_;
  std::unique_ptr<JackWatch> jackWatch_;
  std::unique_ptr<DriverLink> link_;
  std::unique_ptr<PhaseAlignedSynth> synth_;
  std::string fontSetting_;  // the configured font synth_ was made for (it may play a fallback)
  std::atomic<PhaseAlignedSynth*> ready_{nullptr};
  double rate_ = 48000;
  std::atomic<std::int64_t> lookaheadNs_{20'000'000};
  BoundedQueue<QueuedMessage, 4096> scheduled_;
  BoundedQueue<QueuedMessage, 1024> immediate_;
  // Audio thread only.
  std::int64_t frame_ = 0;
  std::int64_t anchorFrame_ = 0;
  double anchorNs_ = 0;
  bool anchored_ = false;
  QueuedMessage heldMessages_[kHeld];
  int held_ = 0;
  TimedMessage timed_[kHeld];
};

std::mutex liveMutex;  // UI thread and unload only
LiveSynth* live = nullptr;

class SynthHandle final : public OutputDevice {
 public:
  explicit SynthHandle(LiveSynth& synth) : synth_(synth) {}
  void Send(const MidiMessage& message, SteadyTime due) noexcept override { synth_.Push(message, due); }
  std::chrono::nanoseconds Lookahead() const noexcept override {
    return std::chrono::nanoseconds(synth_.LookaheadNs());
  }
  bool Lost() const noexcept override { return synth_.DriverLost(); }

 private:
  LiveSynth& synth_;
};

}  // namespace

std::unique_ptr<PhaseAlignedSynth> CreateSynthOrFallback(SynthOptions options, std::string& report) {
  const std::string wanted = options.soundFont;
  std::string why;
  if (auto synth = PhaseAlignedSynth::Create(options, why)) return synth;
  std::error_code ec;
  for (const auto& candidate : DefaultSoundFontCandidates()) {
    if (candidate == wanted || !std::filesystem::is_regular_file(candidate, ec)) continue;
    options.soundFont = candidate;
    std::string ignored;
    if (auto synth = PhaseAlignedSynth::Create(options, ignored)) {
      report = SoundFontMessage(wanted, why, candidate);
      return synth;
    }
  }
  report = SoundFontMessage(wanted, why, "");
  return nullptr;
}

std::unique_ptr<OutputDevice> OpenBuiltInSynth(int& error) {
  std::string report;
  std::unique_ptr<OutputDevice> handle;
  {
    std::lock_guard lock(liveMutex);
    if (!live) live = new LiveSynth;
    if (live->Open(error, report)) handle = std::make_unique<SynthHandle>(*live);
  }
  if (!report.empty()) {
    SetEngineErrorDetail(kErrorSynthSoundFont, report);
    ShowEngineError(kErrorSynthSoundFont);
  }
  if (handle) error = MMSYSERR_NOERROR;
  return handle;
}

void ShutdownBuiltInSynth() {
  std::lock_guard lock(liveMutex);
  if (!live) return;
  live->Close();
  delete live;
  live = nullptr;
}

}  // namespace kv
