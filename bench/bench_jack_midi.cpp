// JACK MIDI timing against the exact frame grid: where each step lands on a server of the
// benchmark's own (dummy driver, 48 kHz, synchronous) at 64-, 256- and 1024-frame periods, idle and
// with every core busy. Three sources play 120 BPM x 4 divisions (a step every 6000 frames) into one
// monitor in the same run:
//   - the engine: KVPLAYBACK on its JACK device, measured against the grid from the playback's
//     origin (step n at origin + 6000 (n + 1));
//   - jackd2's own `jack_midiseq`, which counts frames in its process callback: the reference;
//   - RtMidi's JACK output, driven on the steady clock as the engine drives its other devices,
//     measured against a grid from its own first step.
// Usage: bench_jack_midi [SECONDS per case, default 60]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "document/document.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"
#include "engine/rtmidi_devices.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/engine/busy_machine.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/engine/midi_settings.h"
#include "tests/engine/reference_sequencer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTempo = 120, kDivisions = 4;
constexpr std::int64_t kStepFrames = 6000;  // 48000 x 60 / (120 x 4)

// RtMidi's JACK output, given each step by a timer on the steady clock.
struct SteadyPlayer {
  std::unique_ptr<kv::OutputDevice> device;
  kv::PeriodicTimer timer;
  static void OnTick(void* self, std::uint64_t, std::int64_t dueNs) {
    auto* p = static_cast<SteadyPlayer*>(self);
    p->device->Send(kv::MidiMessage::Short(0xBA, 123, 0), kv::FromNanoseconds(dueNs));
  }
};

struct Figures {
  std::size_t count = 0;
  double mean = 0, p99 = 0, max = 0;  // frames from the grid (mean signed, p99 and max of the size)
};

// Each arrival against grid frame `origin` + n x kStepFrames, n counted from `first`.
Figures Against(const std::vector<std::int64_t>& frames, std::int64_t origin, std::int64_t first) {
  Figures f;
  std::vector<double> size;
  double sum = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double error =
        static_cast<double>(frames[i] - (origin + (first + static_cast<std::int64_t>(i)) * kStepFrames));
    sum += error;
    size.push_back(std::abs(error));
  }
  f.count = frames.size();
  if (size.empty()) return f;
  std::sort(size.begin(), size.end());
  f.mean = sum / static_cast<double>(size.size());
  f.p99 =
      size[std::min(size.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(size.size()))) - 1)];
  f.max = size.back();
  return f;
}

void Print(int period, const char* load, const char* what, const Figures& f) {
  std::printf("| %4d | %-4s | %-22s | %5zu | %+9.2f | %8.1f | %8.1f |\n", period, load, what, f.count, f.mean, f.p99,
              f.max);
}

bool RunCase(int period, bool busy, double seconds, kv::Document& doc) {
  kvtest::JackServer server(period);
  if (!server.Running()) {
    std::fprintf(stderr, "bench_jack_midi: no JACK server: %s\n", server.Error().c_str());
    return false;
  }
  std::optional<kvtest::BusyMachine> load;
  if (busy) load.emplace();
  kvtest::FrameMonitor monitor("KvBench");
  kvtest::ReferenceSequencer reference("KvBench reference", static_cast<int>(kStepFrames));
  if (!reference.Error().empty() || !monitor.ConnectFrom(reference.PortName())) {
    std::fprintf(stderr, "bench_jack_midi: %s\n", reference.Error().c_str());
    return false;
  }
  SteadyPlayer rtmidi;
  int error = 0;
  for (const auto& port : kv::ListRtMidiOutputs())
    if (kv::IsJackPort(port) && port.raw == monitor.PortName()) rtmidi.device = kv::OpenRtMidiOutput(port, error);
  if (!rtmidi.device) {
    std::fprintf(stderr, "bench_jack_midi: RtMidi cannot open %s\n", monitor.PortName().c_str());
    return false;
  }
  kv::WriteProfileString("Midi Settings", "Output", monitor.PortName(), kv::ProfilePath());
  if (KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), kDivisions, kTempo, kv::PLAY_PATTERN, &doc.currentPattern,
                 10, 4, doc.stepTable.data(), doc.songPlayBuffer.data(), 0) != 1)
    return false;
  const std::int64_t origin = kv::Engine().originFrame.load();
  rtmidi.timer.Start(kv::TickSchedule::ForTempo(kv::SteadyNowNs() + 50'000'000, kTempo, kDivisions), 0,
                     &SteadyPlayer::OnTick, &rtmidi);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  rtmidi.timer.Stop();
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  std::this_thread::sleep_for(100ms);
  const auto arrivals = monitor.Arrivals();
  std::vector<std::int64_t> ours, theirs, rt;
  for (const auto& a : arrivals) {
    const auto frame = static_cast<std::int64_t>(a.frame);
    if (kvtest::IsStep(a.message)) ours.push_back(frame);
    if (a.message.bytes[0] == 0x90 && a.message.bytes[2] > 0) theirs.push_back(frame);
    if (a.message.bytes[0] == 0xBA) rt.push_back(frame);
  }
  const char* loadName = busy ? "busy" : "idle";
  Print(period, loadName, "engine JACK device", Against(ours, origin, 1));
  Print(period, loadName, "jack_midiseq", Against(theirs, theirs.empty() ? 0 : theirs.front(), 0));
  Print(period, loadName, "RtMidi JACK output", Against(rt, rt.empty() ? 0 : rt.front(), 0));
  // How fast the server's frames went by the steady clock (a dummy server slows under load).
  if (arrivals.size() > 1) {
    const double frames = static_cast<double>(arrivals.back().cycleFrame - arrivals.front().cycleFrame);
    const double span = static_cast<double>(arrivals.back().cycleStartNs - arrivals.front().cycleStartNs) / 1e9;
    std::printf("| %4d | %-4s | (server: %.0f frames a second of the steady clock; %d busy loops) | | | | |\n", period,
                loadName, frames / span, load ? load->Loops() : 0);
  }
  rtmidi.device.reset();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const auto config = std::filesystem::temp_directory_path() / ("bench_jack_midi-" + std::to_string(getpid()));
  std::filesystem::create_directories(config);
  setenv("KVPRO_CONFIG_DIR", config.c_str(), 1);
  kv::Document doc;
  for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  for (int c = 0; c < 16; ++c) doc.store.Set(0, 0, c, 100);
  std::printf(
      "JACK MIDI on the frame grid: %d BPM x %d divisions (a step every %lld frames at 48 kHz, a frame is "
      "20.8 us), %.0f s a case\n\n",
      kTempo, kDivisions, static_cast<long long>(kStepFrames), seconds);
  std::printf("| period | load | source | steps | mean | p99 | max |\n|---|---|---|---|---|---|---|\n");
  for (bool busy : {false, true})
    for (int period : {64, 256, 1024})
      if (!RunCase(period, busy, seconds, doc)) return 1;
  std::filesystem::remove_all(config);
  return 0;
}
