// JACK MIDI timing: where each event lands against its due time, for the engine's JACK device and
// for RtMidi's JACK output, side by side on one server of the benchmark's own (dummy driver, 48
// kHz) at 64-, 256- and 1024-frame periods. Each device plays 350 BPM x 16 divisions (a tick every
// 10.7 ms: All Notes Off and a note) on its own channel into one monitor client, which notes each
// event's frame; the due frame is where the due time falls by JACK's clock in the arrival cycle.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "engine/jack_midi_devices.h"
#include "engine/periodic_timer.h"
#include "engine/rtmidi_devices.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_test_clients.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTempo = 350, kDivisions = 16;
constexpr std::size_t kMaxTicks = 8192;

// One device driven by a timer of its own, as the engine drives it: each tick handed over its
// lookahead before it is due.
struct Player {
  std::unique_ptr<kv::OutputDevice> device;
  std::uint8_t channel = 0;
  kv::PeriodicTimer timer;
  std::vector<std::int64_t> due = std::vector<std::int64_t>(kMaxTicks, 0);
  std::atomic<std::size_t> ticks{0};

  static void OnTick(void* self, std::uint64_t, std::int64_t dueNs) {
    auto* p = static_cast<Player*>(self);
    const std::size_t k = p->ticks.load(std::memory_order_relaxed);
    if (k >= kMaxTicks) return;
    p->due[k] = dueNs;
    p->ticks.store(k + 1, std::memory_order_release);
    const auto at = kv::FromNanoseconds(dueNs);
    p->device->Send(kv::MidiMessage::Short(static_cast<std::uint8_t>(0xB0 | p->channel), 123, 0), at);
    // The note names its tick, so a lost event is counted and never shifts the others.
    p->device->Send(
        kv::MidiMessage::Short(static_cast<std::uint8_t>(0x90 | p->channel), static_cast<std::uint8_t>(k & 0x7F),
                               static_cast<std::uint8_t>(1 + (k >> 7))),
        at);
  }
};

struct Figures {
  std::size_t count = 0, missing = 0;
  double meanFrames = 0, p99Frames = 0, maxFrames = 0;
  double meanUs = 0, p99Us = 0, maxUs = 0;
};

double P99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * v.size())) - 1)];
}

Figures Measure(const Player& p, const std::vector<kvtest::Arrival>& arrivals) {
  std::vector<double> frames, us;
  for (const auto& a : arrivals) {
    if (a.message.bytes[0] != (0x90 | p.channel)) continue;
    const std::size_t k = a.message.bytes[1] + (static_cast<std::size_t>(a.message.bytes[2] - 1) << 7);
    if (k >= p.ticks.load()) continue;
    const std::int64_t due = p.due[k];
    frames.push_back(static_cast<double>(static_cast<std::int64_t>(a.frame) - a.FrameAt(due)));
    us.push_back(static_cast<double>(a.atNs - due) / 1000.0);
  }
  Figures f;
  f.count = frames.size();
  f.missing = p.ticks.load() - frames.size();
  auto fill = [](const std::vector<double>& v, double& mean, double& p99, double& max) {
    std::vector<double> magnitude;
    double sum = 0;
    for (double x : v) {
      sum += x;
      magnitude.push_back(std::abs(x));
    }
    mean = v.empty() ? 0 : sum / static_cast<double>(v.size());
    p99 = P99(magnitude);
    max = magnitude.empty() ? 0 : *std::max_element(magnitude.begin(), magnitude.end());
  };
  fill(frames, f.meanFrames, f.p99Frames, f.maxFrames);
  fill(us, f.meanUs, f.p99Us, f.maxUs);
  return f;
}

void Print(int period, const char* what, const Figures& f) {
  std::printf(
      "%5d frames  %-22s events %4zu (missing %zu)  arrival - due: mean %+8.2f p99 %7.2f max %7.2f frames | mean "
      "%+9.1f p99 %8.1f max %8.1f us\n",
      period, what, f.count, f.missing, f.meanFrames, f.p99Frames, f.maxFrames, f.meanUs, f.p99Us, f.maxUs);
}

bool RunAtPeriod(int period, double seconds) {
  kvtest::JackServer server(period);
  if (!server.Running()) {
    std::fprintf(stderr, "bench_jack_midi: no JACK server: %s\n", server.Error().c_str());
    return false;
  }
  kvtest::FrameMonitor monitor("KvBench");
  const std::string target = monitor.PortName();
  Player native, rtmidi;
  int error = 0;
  native.device = kv::OpenJackMidiOutput(target, error);
  native.channel = 9;
  for (const auto& port : kv::ListRtMidiOutputs())
    if (kv::IsJackPort(port) && port.raw == target) rtmidi.device = kv::OpenRtMidiOutput(port, error);
  rtmidi.channel = 10;
  if (!native.device || !rtmidi.device) {
    std::fprintf(stderr, "bench_jack_midi: cannot open %s on both devices\n", target.c_str());
    return false;
  }
  const auto schedule = kv::TickSchedule::ForTempo(kv::SteadyNowNs() + 50'000'000, kTempo, kDivisions);
  native.timer.Start(schedule, native.device->Lookahead().count(), &Player::OnTick, &native);
  rtmidi.timer.Start(schedule, rtmidi.device->Lookahead().count(), &Player::OnTick, &rtmidi);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  native.timer.Stop();
  rtmidi.timer.Stop();
  native.device.reset();  // waits until what it queued has gone out
  std::this_thread::sleep_for(100ms);
  const auto arrivals = monitor.Arrivals();
  Print(period, "engine JACK device", Measure(native, arrivals));
  Print(period, "RtMidi JACK output", Measure(rtmidi, arrivals));
  rtmidi.device.reset();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  std::printf("JACK MIDI: %d BPM x %d divisions for %.0f s per period, 48 kHz (a frame is 20.8 us)\n", kTempo,
              kDivisions, seconds);
  for (int period : {64, 256, 1024})
    if (!RunAtPeriod(period, seconds)) return 1;
  return 0;
}
