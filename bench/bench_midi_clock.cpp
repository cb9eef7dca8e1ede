// MIDI clock on JACK, on a dummy server of the benchmark's own (48 kHz, 256 frames): the arrival
// frame of each clock sent at 121 BPM with 7 divisions against the exact frame grid from the
// playback's origin, beside the notes'; and, following a master's clock at 120 BPM (steady, and
// with +-1 ms jitter), each step's arrival against where the master's clock, counted in frames,
// puts it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "document/document.h"
#include "engine/devices.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/engine/frame_grid_check.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/engine/midi_settings.h"

namespace {

using namespace std::chrono_literals;
using kvtest::IsAllNotesOff;

struct Figures {
  std::size_t count = 0;
  double p99Frames = 0, maxFrames = 0, p99Us = 0, maxUs = 0;
};

Figures Summarize(std::vector<double> frames, std::vector<double> us) {
  auto p99 = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    for (double& x : v) x = std::abs(x);
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
  };
  Figures f;
  f.count = frames.size();
  f.p99Frames = p99(frames);
  f.maxFrames = frames.empty() ? 0 : frames.back();
  f.p99Us = p99(us);
  f.maxUs = us.empty() ? 0 : us.back();
  return f;
}

void Print(const char* what, const Figures& f) {
  std::printf("%-44s %4zu events  p99 %6.2f max %6.2f frames | p99 %8.1f max %8.1f us\n", what, f.count, f.p99Frames,
              f.maxFrames, f.p99Us, f.maxUs);
}

std::int16_t Play(kv::Document& doc, std::int16_t tempo, std::int16_t divisions) {
  return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), divisions, tempo, kv::PLAY_PATTERN, &doc.currentPattern,
                    10, 4, doc.stepTable.data(), doc.songPlayBuffer.data(), 0);
}

void ClockOut(kv::Document& doc, double seconds) {
  kvtest::FrameMonitor monitor("KvBench");
  kvtest::StoreMidiSetting("Output", monitor.PortName());
  kvtest::StoreMidiSetting("Clock Out", "ON");
  kvtest::StoreMidiSetting("Clock In", "OFF");
  if (Play(doc, 121, 7) != 1) return;
  // The exact frame grid from the playback's origin: 168 timer ticks a beat (7 steps, 24 clocks).
  const kvtest::ExactGrid grid{kv::Engine().originFrame.load(), 121, 7 * 24};
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  std::vector<double> clockFrames, clockUs, noteFrames, noteUs;
  std::int64_t clock = 0, step = 0;
  for (const auto& a : monitor.Arrivals()) {
    std::int64_t due = 0;
    if (a.message.bytes[0] == 0xF8) {
      due = grid.FrameOf(7 * clock++ + 1);  // clock j is timer tick 7j + 1
    } else if (IsAllNotesOff(a.message)) {
      due = grid.FrameOf(24 * step++ + 1);  // step k is timer tick 24k + 1
    } else {
      continue;
    }
    const double error = static_cast<double>(static_cast<std::int64_t>(a.frame) - due);
    auto& frames = a.message.bytes[0] == 0xF8 ? clockFrames : noteFrames;
    auto& us = a.message.bytes[0] == 0xF8 ? clockUs : noteUs;
    frames.push_back(error);
    us.push_back(error * 1e6 / 48000);
  }
  Print("clock out 121 BPM, 7 div: clocks (F8)", Summarize(clockFrames, clockUs));
  Print("clock out 121 BPM, 7 div: steps", Summarize(noteFrames, noteUs));
}

void Follow(kv::Document& doc, std::int64_t jitterFrames, const char* what) {
  kvtest::FrameMonitor monitor("KvBench");
  kvtest::Keyboard master("KvBench clock");
  kvtest::StoreMidiSetting("Output", monitor.PortName());
  kvtest::StoreMidiSetting("Input", master.PortName());
  kvtest::StoreMidiSetting("Clock Out", "OFF");
  kvtest::StoreMidiSetting("Clock In", "ON");
  if (Play(doc, 100, 7) != 1) return;
  constexpr int preRoll = 12, count = 24 * 16;  // 16 beats at 120 BPM: a clock every 1000 frames
  // The master counts its clock in frames, as a JACK program does, from 50 ms on, and plays it all
  // from its own process callback.
  const auto first = static_cast<std::int64_t>(monitor.LastCycleFrame()) + 2400;
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int64_t> jitter(-jitterFrames, jitterFrames);
  std::vector<kvtest::Keyboard::Timed> sequence;
  for (int i = 0; i < preRoll + count; ++i) {
    const std::int64_t at = first + 1000 * i;
    // Start two cycles before the first clock (see the real-stack test).
    if (i == preRoll) sequence.push_back({kv::MidiMessage::Short(0xFA, 0, 0), at - 480});
    sequence.push_back({kv::MidiMessage::Short(0xF8, 0, 0), at + jitter(random)});
  }
  master.PlaySequence(sequence);
  while (!master.SequenceDone()) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  // Against where the master's clock puts each step without its jitter: step k of 7 divisions
  // 24k/7 clocks after Start.
  std::vector<double> frames, us;
  int step = 0;
  for (const auto& a : monitor.Arrivals()) {
    if (!IsAllNotesOff(a.message)) continue;
    const double clock = preRoll + 24.0 * step++ / 7;
    if (clock > preRoll + count - 1) break;
    const double error = static_cast<double>(a.frame) - (static_cast<double>(first) + 1000.0 * clock);
    frames.push_back(error);
    us.push_back(error * 1e6 / 48000);
  }
  Print(what, Summarize(frames, us));
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const auto config = std::filesystem::temp_directory_path() / ("bench_midi_clock-" + std::to_string(getpid()));
  std::filesystem::create_directories(config);
  setenv("KVPRO_CONFIG_DIR", config.c_str(), 1);
  kvtest::JackServer server(256);
  if (!server.Running()) {
    std::fprintf(stderr, "bench_midi_clock: no JACK server: %s\n", server.Error().c_str());
    return 1;
  }
  kv::Document doc;
  for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(0, 0, c, 100);
  std::printf("MIDI clock over JACK, 48 kHz, 256 frames (a frame is 20.8 us); arrival - due\n");
  ClockOut(doc, seconds);
  Follow(doc, 0, "following 120 BPM, 7 div, steady clock: steps");
  Follow(doc, 48, "following 120 BPM, 7 div, +-1 ms jitter: steps");
  std::filesystem::remove_all(config);
  return 0;
}
