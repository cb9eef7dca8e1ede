// The engine's timing: how far each tick's send time lies from its due time at a 10.7 ms period
// (350 BPM, 16 divisions), idle and with every core busy; the drift of the schedule after five
// minutes; and where the built-in synthesizer's notes land in rendered audio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "document/document.h"
#include "engine/audio_file.h"
#include "engine/engine_api.h"
#include "engine/loopback_devices.h"
#include "engine/offline_render.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"
#include "engine/sound_font.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

using namespace std::chrono_literals;

struct Stats {
  double mean = 0, p50 = 0, p99 = 0, max = 0;
  std::size_t count = 0;
};

Stats Summarize(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.count = v.size();
  s.mean = sum / static_cast<double>(v.size());
  s.p50 = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
  s.max = v.back();
  return s;
}

// Plays a pattern through the engine's entry points to the loopback device for `seconds` and
// answers, for every tick, how late its first message reached the device (microseconds).
std::vector<double> MeasureTicks(kv::Document& doc, double seconds, bool& realTime) {
  kv::ClearLoopbackOutputLog();
  if (KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), 16, 350, kv::PLAY_PATTERN, &doc.currentPattern, 10, 4,
                 doc.stepTable.data(), doc.songPlayBuffer.data(), 0) != 1) {
    std::fprintf(stderr, "bench_timing: the engine did not start\n");
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  realTime = kv::PlaybackTimerIsRealTime();
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  std::vector<double> lateness;
  std::int64_t lastDue = -1;
  for (const auto& r : kv::LoopbackOutputLog()) {
    if (r.dueNs == lastDue) continue;  // the first message of each tick
    lastDue = r.dueNs;
    lateness.push_back(static_cast<double>(r.sentNs - r.dueNs) / 1000.0);
  }
  return lateness;
}

void PrintStats(const char* what, const Stats& s, bool realTime) {
  std::printf("%-34s ticks %5zu  mean %7.1f us  p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%s)\n", what, s.count,
              s.mean, s.p50, s.p99, s.max, realTime ? "SCHED_FIFO" : "normal priority");
}

void TickTiming(double seconds) {
  kv::Document doc;
  for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(0, c % kv::kLines, c, 100);
  bool realTime = false;
  const Stats idle = Summarize(MeasureTicks(doc, seconds, realTime));
  PrintStats("send time - due time, idle:", idle, realTime);

  std::atomic<bool> stop{false};
  std::vector<std::thread> burners;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; ++i)
    burners.emplace_back([&stop] {
      volatile double x = 1;
      while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
    });
  const Stats busy = Summarize(MeasureTicks(doc, seconds, realTime));
  stop.store(true);
  for (auto& t : burners) t.join();
  char label[64];
  std::snprintf(label, sizeof label, "send time - due time, %u cores busy:", cores);
  PrintStats(label, busy, realTime);
}

void Drift() {
  // Simulated: the due time of the last tick of five minutes against the exact one.
  struct Case {
    int tempo, divisions;
  };
  for (const Case c : {Case{350, 16}, Case{121, 4}, Case{97, 7}}) {
    const std::uint64_t ticks = 5ULL * static_cast<std::uint64_t>(c.tempo * c.divisions);  // five minutes
    const auto schedule = kv::TickSchedule::ForTempo(0, c.tempo, c.divisions);
    const std::int64_t drift = schedule.DueNs(ticks) - 300'000'000'000LL;
    // A whole-millisecond period, as the old timer had it.
    const std::int64_t truncated = static_cast<std::int64_t>(ticks) * (60000 / (c.tempo * c.divisions)) * 1'000'000LL;
    std::printf("drift after 5 minutes at %3d BPM x %2d divisions: %lld ns (a whole-ms period: %+.3f s)\n", c.tempo,
                c.divisions, static_cast<long long>(drift), static_cast<double>(truncated - 300'000'000'000LL) / 1e9);
  }
}

// The onsets of a rendered pattern against its tick samples: every note should start at the same
// distance from its tick (its sample's own attack), to the sample.
void RenderedOnsets() {
  if (!std::filesystem::exists(kv::kSmallGmSoundFont)) {
    std::printf("rendered onsets: %s is not installed\n", kv::kSmallGmSoundFont);
    return;
  }
  kv::Document doc;
  for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  doc.kit.SetKey(0, 42);  // closed hi-hat on every fourth step
  doc.kit.SetKey(1, 49);  // and a quiet crash that keeps the synthesizer busy throughout
  for (int c = 0; c < 64; c += 4) doc.store.Set(0, 0, c, 127);
  doc.store.Set(0, 1, 0, 6);
  kv::PlaybackArgs args;
  args.patterns = doc.store.Data();
  args.kit = doc.kit.entries.data();
  args.divisionsPerBeat = 16;
  args.tempo = 350;
  args.mode = kv::PLAY_PATTERN;
  args.currentPattern = &doc.currentPattern;
  args.stepTable = doc.stepTable.data();
  args.songBuffer = doc.songPlayBuffer.data();
  for (int instances : {64, 1}) {
    kv::RenderOptions options;
    options.soundFont = kv::kSmallGmSoundFont;
    options.passes = 16;
    options.instances = instances;
    kv::RenderedAudio audio;
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!kv::RenderPlayback(args, options, audio, error)) {
      std::printf("rendered onsets: %s\n", error.c_str());
      return;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = 1 << 20;
    for (std::size_t i = 0; i < audio.left.size(); ++i) {
      if (std::abs(audio.left[i]) > 0.05f) {
        if (quiet > 220) onsets.push_back(static_cast<std::int64_t>(i));
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    std::vector<std::int64_t> hits;
    for (std::size_t k = 0; k < audio.tickFrames.size(); k += 4) hits.push_back(audio.tickFrames[k]);
    if (onsets.size() != hits.size()) {
      std::printf("rendered onsets (%d instances): found %zu onsets for %zu hits\n", instances, onsets.size(),
                  hits.size());
      continue;
    }
    std::vector<double> offsets;
    for (std::size_t k = 0; k < hits.size(); ++k) offsets.push_back(static_cast<double>(onsets[k] - hits[k]));
    const double base = *std::min_element(offsets.begin(), offsets.end());
    for (double& o : offsets) o -= base;
    const Stats s = Summarize(offsets);
    const double seconds = static_cast<double>(audio.left.size()) / options.sampleRate;
    std::printf(
        "rendered onsets, %2d synthesizer instance%s: %zu hits, onset - tick beyond the earliest: mean %.2f "
        "p99 %.0f max %.0f samples; %.1f s of audio in %.2f s (%.0fx real time)\n",
        instances, instances == 1 ? " " : "s", s.count, s.mean, s.p99, s.max, seconds, took, seconds / took);
    if (instances != 64) continue;
    // Saving the render: each file type's encoder on top of the render's own time.
    for (const auto& kind : kv::kAudioFileKinds) {
      std::vector<std::uint8_t> bytes;
      const auto e0 = std::chrono::steady_clock::now();
      if (!kv::EncodeAudio(kind.type, audio.left, audio.right, options.sampleRate, bytes, error)) {
        std::printf("%s: %s\n", kind.extension, error.c_str());
        continue;
      }
      const double encoded = std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count();
      std::printf("  as .%-4s: encoded in %.3f s, render and encoding %.0fx real time, %zu bytes\n", kind.extension,
                  encoded, seconds / (took + encoded), bytes.size());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;  // 933 ticks at each load
  if (argc > 1) seconds = std::max(1.0, std::atof(argv[1]));
  const auto config = std::filesystem::temp_directory_path() / ("bench-timing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  setenv("KVPRO_CONFIG_DIR", config.c_str(), 1);
  setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
  kv::WriteProfileString("Midi Settings", "Output", kv::kLoopbackOutputName, kv::ProfilePath());
  std::printf("tick period 10.714 ms (350 BPM, 16 divisions), %.0f s per measurement\n", seconds);
  TickTiming(seconds);
  Drift();
  RenderedOnsets();
  std::filesystem::remove_all(config);
  return 0;
}
