// The real MIDI stack: a JACK server of the test's own (dummy driver), RtMidi JACK ports, and the
// built-in synthesizer's JACK audio. Plays a pattern to a port and receives every note in order,
// records from a port, survives the server dying mid-song, and checks where the synthesizer's
// notes land in its audio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include "engine/builtin_synth.h"
#include "engine/devices.h"
#include "engine/engine_errors.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/notifier_sink.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using kv::MidiMessage;

void Store(const char* key, const std::string& value) {
  kv::WriteProfileString("Midi Settings", key, value, kv::ProfilePath());
}

struct Received {
  MidiMessage message;
  std::int64_t atNs;
};

// A JACK MIDI port of the test's own that keeps what it receives.
class Receiver {
 public:
  Receiver() : in_(RtMidi::UNIX_JACK, "KvTest") {
    in_.ignoreTypes(true, true, true);
    in_.setCallback(&Receiver::OnMessage, this);
    in_.openVirtualPort("in");
  }
  std::vector<Received> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  RtMidiIn& Port() { return in_; }

 private:
  static void OnMessage(double, std::vector<unsigned char>* m, void* self) {
    auto* r = static_cast<Receiver*>(self);
    MidiMessage msg;
    for (std::size_t i = 0; i < m->size() && i < 3; ++i) msg.bytes[i] = (*m)[i];
    msg.size = static_cast<std::uint8_t>(std::min<std::size_t>(m->size(), 3));
    std::lock_guard lock(r->mutex_);
    r->messages_.push_back(
        {msg, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count()});
  }
  // Constructed before the port, whose thread may call back at once.
  std::mutex mutex_;
  std::vector<Received> messages_;
  RtMidiIn in_;
};

std::string FindDevice(const std::vector<kv::DeviceInfo>& list, const std::string& part) {
  for (const auto& d : list)
    if (d.name.find(part) != std::string::npos) return d.name;
  return {};
}

class JackStack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new kvtest::JackServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server->Running()) GTEST_SKIP() << "no JACK server: " << server->Error();
    std::remove(kv::ProfilePath().c_str());
    kv::ClearShownMessageBoxes();
    kv::SetUnscriptedMessageBoxAnswer(kv::IDOK);
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  }
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
  }
  std::int16_t Play(std::int16_t mode, std::int16_t tempo, std::int16_t divisions) {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), divisions, tempo, mode, &doc.currentPattern, 10, 4,
                      doc.stepTable.data(), doc.songPlayBuffer.data(), 0);
  }
  std::vector<MidiMessage> Expected(int ticks, int divisions) {
    kvtest::EngineRig rig;
    rig.state.patterns.store(doc.store.Data());
    rig.state.kit.store(doc.kit.entries.data());
    rig.Configure(divisions, 4, 10);
    rig.Run(ticks, false);
    std::vector<MidiMessage> out;
    for (const auto& m : rig.output.sent) out.push_back(m.message);
    return out;
  }

  static kvtest::JackServer* server;
  kv::Document doc;
  kvtest::RecordingSink sink;
};

kvtest::JackServer* JackStack::server = nullptr;

TEST_F(JackStack, APatternPlayedToAJackPortArrivesCompleteAndInOrder) {
  Receiver receiver;
  const std::string name = FindDevice(kv::OutputDevices(), "KvTest:in");
  ASSERT_FALSE(name.empty()) << "the test's port is not among the outputs";
  Store("Output", name);
  for (int c = 0; c < 64; ++c) doc.store.Set(0, c % 25, c, static_cast<std::uint8_t>(1 + c));
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 350, 16), 1);
  std::this_thread::sleep_for(600ms);
  KVSTOPPLAY();
  std::this_thread::sleep_for(100ms);
  const auto got = receiver.Messages();
  std::vector<MidiMessage> messages;
  std::vector<std::int64_t> tickTimes;
  for (const auto& r : got) {
    messages.push_back(r.message);
    if (r.message.bytes[1] == 123) tickTimes.push_back(r.atNs);
  }
  const int ticks = static_cast<int>(tickTimes.size());
  ASSERT_GE(ticks, 20);  // 56 due in 600 ms; fewer under a sanitizer
  ASSERT_GE(messages.size(), 2u);
  // Every column holds one hit whose loudness is the column + 1: the first note says which tick
  // arrived first. Under ThreadSanitizer the test's own JACK client starts so slowly that the
  // first ticks go by before it listens; everything from there on must still be complete.
  int first = 0;
#if defined(__SANITIZE_THREAD__)
  first = messages[1].bytes[2] - 1;
#endif
  auto expected = Expected(first + ticks, 16);
  expected.erase(expected.begin(), expected.begin() + 2 * first);
  EXPECT_EQ(messages, expected);
  // RtMidi's JACK output delivers at the next period: arrivals jitter by about one period (5.3 ms),
  // and a loaded machine adds a few more periods to that; the bound only catches a drifting clock.
  const double period = 60e9 / 5600;
  for (int k = 1; k < ticks; ++k) {
    const double expected = tickTimes[0] + k * period;
    EXPECT_LT(std::abs(static_cast<double>(tickTimes[static_cast<std::size_t>(k)]) - expected), 30e6) << "tick " << k;
  }
}

TEST_F(JackStack, NotesFromAJackPortAreRecordedWithTheirStep) {
  Receiver receiver;
  RtMidiOut keyboard(RtMidi::UNIX_JACK, "KvTest keys");
  keyboard.openVirtualPort("out");
  std::this_thread::sleep_for(50ms);
  Store("Output", FindDevice(kv::OutputDevices(), "KvTest:in"));
  const std::string input = FindDevice(kv::InputDevices(), "KvTest keys:out");
  ASSERT_FALSE(input.empty()) << "the test's keyboard is not among the inputs";
  Store("Input", input);
  Store("Midi Thru", "ON");
  ASSERT_EQ(Play(kv::PLAY_RECORD, 60, 2), 1);  // 500 ms per step
  std::this_thread::sleep_for(700ms);          // the tick of step 0 has played, step 1 comes at 1 s
  const unsigned char note[] = {0x99, 36, 100};
  keyboard.sendMessage(note, 3);
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_RECORD_NOTE, 2000ms));
  KVSTOPPLAY();
  std::this_thread::sleep_for(50ms);
  for (const auto& item : sink.Items()) {
    if (item.message != kv::WMU_RECORD_NOTE) continue;
    EXPECT_EQ(item.wParam, 0u);
    EXPECT_EQ(item.lParam, kvtest::MakeLong(36, 100));
  }
  int echoes = 0;
  for (const auto& r : receiver.Messages()) echoes += r.message == MidiMessage::Short(0x99, 36, 100);
  EXPECT_EQ(echoes, 1) << "thru echoes the note to the output";
}

// The built-in synthesizer through JACK audio: its notes land on the tick grid in the samples.
class AudioCapture {
 public:
  AudioCapture() {
    client_ = jack_client_open("KvTest audio", JackNoStartServer, nullptr);
    if (!client_) return;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    samples_.assign(48000 * 8, 0.0f);
    jack_set_process_callback(client_, &AudioCapture::Process, this);
    jack_activate(client_);
  }
  ~AudioCapture() {
    if (client_) {
      jack_deactivate(client_);
      jack_client_close(client_);
    }
  }
  bool Connect(const char* source) { return client_ && jack_connect(client_, source, jack_port_name(port_)) == 0; }
  std::vector<float> Samples() {
    const std::size_t n = std::min(count_.load(), samples_.size());
    return std::vector<float>(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* c = static_cast<AudioCapture*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(c->port_, frames));
    std::size_t at = c->count_.load();
    for (jack_nframes_t i = 0; i < frames && at < c->samples_.size(); ++i) c->samples_[at++] = in[i];
    c->count_.store(at);
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::vector<float> samples_;
  std::atomic<std::size_t> count_{0};
};

TEST_F(JackStack, TheBuiltInSynthesizerPlaysThroughJackWithItsNotesOnTheGrid) {
  Store("Output", kv::kBuiltInSynthName);
  int error = 0;
  {
    auto probe = kv::OpenBuiltInSynth(error);
    ASSERT_TRUE(probe) << kv::EngineErrorText(error);
  }
  AudioCapture capture;
  ASSERT_TRUE(capture.Connect("KvPro Synth:left"));
  // One short hit (closed hi-hat, key 42) on every step at 121 BPM and 4 divisions: 123.97 ms
  // apart, a period that is no whole number of milliseconds or frames.
  doc.kit.SetKey(0, 42);
  for (int c = 0; c < 16; ++c) doc.store.Set(0, 0, c, 127);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 121, 4), 1);
  std::this_thread::sleep_for(1800ms);
  KVSTOPPLAY();
  std::this_thread::sleep_for(200ms);
  const auto s = capture.Samples();
  // Onsets: the first sample above a threshold after at least 5 ms below it.
  std::vector<std::int64_t> onsets;
  std::int64_t quiet = 1 << 20;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 0.05f) {
      if (quiet > 240) onsets.push_back(static_cast<std::int64_t>(i));
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  ASSERT_GE(onsets.size(), 10u) << "the synthesizer made no sound on the JACK port";
  // The dummy driver's clock runs slow against the steady clock when the machine is busy (by 1 %
  // at a load of 30), so the grid is fitted to the onsets: each tick number k = round(distance /
  // period), then a straight line through (k, onset); what matters is how far onsets stray from it.
  const double period = 48000 * 60.0 / (121 * 4);  // 5950.4 frames
  std::vector<double> ks, xs;
  for (auto o : onsets) {
    ks.push_back(std::round(static_cast<double>(o - onsets[0]) / period));
    xs.push_back(static_cast<double>(o));
  }
  const double n = static_cast<double>(ks.size());
  double sk = 0, sx = 0, skk = 0, skx = 0;
  for (std::size_t i = 0; i < ks.size(); ++i) {
    sk += ks[i];
    sx += xs[i];
    skk += ks[i] * ks[i];
    skx += ks[i] * xs[i];
  }
  const double slope = (n * skx - sk * sx) / (n * skk - sk * sk);
  const double intercept = (sx - slope * sk) / n;
  double worst = 0;
  for (std::size_t i = 0; i < ks.size(); ++i) worst = std::max(worst, std::abs(xs[i] - (intercept + slope * ks[i])));
  std::printf(
      "built-in synthesizer over JACK: %zu onsets, fitted period %.1f frames (nominal %.1f), worst distance "
      "from the fitted grid %.1f frames\n",
      onsets.size(), slope, period, worst);
  EXPECT_NEAR(slope, period, period * 0.03);
  // A generous bound: the dummy driver is not real-time and its cycles bunch up on a busy machine.
  // The exact placement on the sample is shown by the offline render and the timing benchmark.
  EXPECT_LE(worst, 480) << "onsets more than 10 ms off the tick grid";
}

TEST_F(JackStack, ABadSoundFontIsReportedOnceAndTheDefaultFontPlaysInstead) {
  kvtest::TempDir dir;
  const std::string bad = dir.File("drums.sf2");
  {
    std::FILE* f = std::fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("no sound font at all", f);
    std::fclose(f);
  }
  Store("Output", kv::kBuiltInSynthName);
  Store("Sound Font", bad);
  int error = 0;
  for (int open = 0; open < 2; ++open) {
    auto probe = kv::OpenBuiltInSynth(error);
    ASSERT_TRUE(probe) << kv::EngineErrorText(error);
  }
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u) << "told once, when the font is loaded";
  const std::string text = kv::ShownMessageBoxes()[0].text.toStdString();
  EXPECT_NE(text.find("\"" + bad + "\": the file is not a sound font."), std::string::npos) << text;
  EXPECT_NE(text.find("instead"), std::string::npos) << text;

  AudioCapture capture;
  ASSERT_TRUE(capture.Connect("KvPro Synth:left"));
  doc.kit.SetKey(0, 38);
  for (int c = 0; c < 16; c += 4) doc.store.Set(0, 0, c, 127);
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 120, 4), 1);
  std::this_thread::sleep_for(1000ms);
  KVSTOPPLAY();
  float peak = 0;
  for (float v : capture.Samples()) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05f) << "the fallback font must sound";
  EXPECT_EQ(kv::ShownMessageBoxes().size(), 1u) << "no second word for the same font";
}

// Last: it kills the server.
TEST_F(JackStack, ZZ_TheServerDyingMidSongEndsThePlaybackWithAMessage) {
  // Its client dies with the server and is never closed; kept reachable until the process ends.
  static Receiver* const receiver = new Receiver;
  Store("Output", FindDevice(kv::OutputDevices(), "KvTest:in"));
  doc.songVector.fill(7);
  kv::FillSongPlayBuffer(doc);
  for (int c = 0; c < 64; ++c) doc.store.Set(6, 0, c, 90);
  ASSERT_EQ(KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), 16, 350, kv::PLAY_SONG, &doc.currentPattern, 10, 4,
                       doc.stepTable.data(), doc.songPlayBuffer.data(), 0),
            1);
  std::this_thread::sleep_for(300ms);
  ASSERT_FALSE(receiver->Messages().empty());
  const auto killed = std::chrono::steady_clock::now();
  server->Kill();
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 5000ms)) << "the playback went on after its server died";
  kv::WaitForRetiredPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 3s);
  EXPECT_EQ(kv::Engine().playing.load(), 0);
  bool told = false;
  for (const auto& item : sink.Items())
    told |= item.kind == kv::NotifierItem::Kind::Error && item.message == kv::kErrorDeviceLost;
  EXPECT_TRUE(told);
  // The engine is usable again: with no server the stored port is simply gone.
  kv::ClearShownMessageBoxes();
  KVSENDMIDIEVENT(0x99, 36, 100);
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(kv::ShownMessageBoxes()[0].text, "Invalid or no output device installed!");
}

}  // namespace
