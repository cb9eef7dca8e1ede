// The real MIDI stack: a JACK server of the program's own (dummy driver), the engine's JACK MIDI
// device, and the built-in synthesizer's JACK audio. Plays a pattern to a port and receives every
// note in order on its frame, records from a port with the steps the notes' frames fall on, echoes
// them, ends the playback when the server dies or the port goes, and checks where the
// synthesizer's notes land in its audio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "engine/builtin_synth.h"
#include "engine/devices.h"
#include "engine/engine_errors.h"
#include "engine/periodic_timer.h"
#include "engine_ui/engine_ui.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/frame_grid_check.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_suite.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/engine/midi_settings.h"
#include "tests/engine/notifier_sink.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using kv::MidiMessage;
using kvtest::IsAllNotesOff;

std::string FindDevice(const std::vector<kv::DeviceInfo>& list, const std::string& name) {
  for (const auto& d : list)
    if (d.name == name) return d.name;
  return {};
}

std::int64_t GridFrame(std::int64_t origin, std::int64_t k, int tempo, int ticksPerBeat) {
  return kvtest::ExactGrid{origin, tempo, ticksPerBeat}.FrameOf(k);
}

class JackStack : public kvtest::JackSuite {
 protected:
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
  // The playback ended by itself within `within` of `since`, with the lost-device message.
  void ExpectEndedAsLostDevice(std::chrono::steady_clock::time_point since, std::chrono::seconds within,
                               const char* otherwise) {
    ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 5000ms)) << otherwise;
    kv::WaitForRetiredPlayback();
    EXPECT_LT(std::chrono::steady_clock::now() - since, within);
    EXPECT_EQ(kv::Engine().playing.load(), 0);
    bool told = false;
    for (const auto& item : sink.Items())
      told |= item.kind == kv::NotifierItem::Kind::Error && item.message == kv::kErrorDeviceLost;
    EXPECT_TRUE(told);
  }
  // Waits until the monitor holds `count` messages.
  static bool WaitForArrivals(const kvtest::FrameMonitor& monitor, std::size_t count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (monitor.Arrivals().size() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  kvtest::RecordingSink sink;
};

TEST_F(JackStack, TheJackPortsAreListedUnderTheirFullNames) {
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::Keyboard keyboard("KvTest keys");
  const auto outputs = kv::OutputDevices();
  const auto inputs = kv::InputDevices();
  // The names as JACK gave them (a client that is still leaving makes JACK add a suffix).
  const std::string in = monitor.PortName(), out = keyboard.PortName();
  ASSERT_FALSE(FindDevice(outputs, in).empty());
  ASSERT_FALSE(FindDevice(inputs, out).empty());
  for (const auto& d : outputs) {
    EXPECT_NE(d.name.rfind("KvPro ", 0), 0u) << "the engine's own port is listed: " << d.name;
    if (d.name == in) {
      EXPECT_EQ(d.kind, kv::DeviceKind::JackMidi);
    }
  }
  // Listed once: RtMidi's JACK ports are not in the list beside the engine's own device.
  EXPECT_EQ(std::count_if(outputs.begin(), outputs.end(), [&](const auto& d) { return d.name == in; }), 1);
}

TEST_F(JackStack, APatternPlayedToAJackPortArrivesCompleteInOrderAndOnTheGridWithinAFrame) {
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor.PortName()));
  for (int c = 0; c < 64; ++c) doc.store.Set(0, c % 25, c, static_cast<std::uint8_t>(1 + c));
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 350, 16), 1);
  std::this_thread::sleep_for(700ms);
  KVSTOPPLAY();
  auto got = monitor.Arrivals();
  // Every column holds one hit whose loudness is the column + 1: the first note says which tick
  // arrived first. Under ThreadSanitizer the test's own client starts so slowly that the first
  // ticks go by, whole or in part, before it listens; and so late is it then that it may read the
  // output's buffer of a cycle after the output has written the next cycle's events into it (the
  // first tick it gets then shows the next tick's note, at that note's offset): everything from
  // the second whole tick on must still be complete. The
  // stop comes in the middle of a tick's lookahead: what was sent still arrives, whole and in order.
  int first = 0;
#if defined(__SANITIZE_THREAD__)
  std::size_t whole = 0;
  while (whole + 1 < got.size() && !(IsAllNotesOff(got[whole].message) && !IsAllNotesOff(got[whole + 1].message)))
    ++whole;
  whole = std::min(whole + 2, got.size());  // a tick is its All Notes Off and its one note
  got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(whole));
  ASSERT_GE(got.size(), 2u);
  first = got[1].message.bytes[2] - 1;
#endif
  std::vector<MidiMessage> messages;
  std::vector<kvtest::Arrival> ticks;
  for (const auto& a : got) {
    messages.push_back(a.message);
    if (IsAllNotesOff(a.message)) ticks.push_back(a);
  }
  ASSERT_GE(ticks.size(), 20u);  // 65 due in 700 ms; fewer under a sanitizer
  ASSERT_GE(messages.size(), 2u);
  auto expected = Expected(first + static_cast<int>(ticks.size()), 16);
  expected.erase(expected.begin(), expected.begin() + 2 * first);
  EXPECT_EQ(messages, expected);
  // Each tick's messages share its frame, and every tick arrives on the exact frame grid from the
  // playback's origin: the server's frames, not where the steady clock maps the tick.
  const std::int64_t origin = kv::Engine().originFrame.load();
  std::uint64_t frame = 0;
  std::int64_t k = first;
  std::int64_t worst = 0;
  for (const auto& a : got) {
    if (IsAllNotesOff(a.message)) {
      frame = a.frame;
      worst = std::max(worst, std::abs(static_cast<std::int64_t>(a.frame) - GridFrame(origin, ++k, 350, 16)));
    } else {
      EXPECT_EQ(a.frame, frame) << "a note left its tick's frame";
    }
  }
  std::printf("%zu ticks over JACK, worst arrival frame - grid frame %lld\n", ticks.size(),
              static_cast<long long>(worst));
  EXPECT_LE(worst, 1) << "a tick missed its frame";
}

TEST_F(JackStack, NotesFromAJackPortAreRecordedOnTheStepOfTheirFrameAndEchoed) {
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::Keyboard keyboard("KvTest keys");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor.PortName()));
  const std::string input = FindDevice(kv::InputDevices(), keyboard.PortName());
  ASSERT_FALSE(input.empty()) << "the test's keyboard is not among the inputs";
  kvtest::StoreMidiSetting("Input", input);
  kvtest::StoreMidiSetting("Midi Thru", "ON");
  ASSERT_EQ(Play(kv::PLAY_RECORD, 60, 2), 1);  // 24000 frames per step
  // The second tick (step 1) falls two steps after the playback's origin. One note a millisecond
  // before its frame belongs to step 0, one a millisecond after to step 1: the frame decides, not
  // the moment the input thread sees the note (up to a period earlier).
  ASSERT_TRUE(WaitForArrivals(monitor, 1, 3000ms));
  const std::int64_t step1 = GridFrame(kv::Engine().originFrame.load(), 2, 60, 2);
  const std::int64_t before = step1 - 48, after = step1 + 48;
  const MidiMessage notes[] = {MidiMessage::Short(0x99, 36, 100), MidiMessage::Short(0x99, 38, 90)};
  keyboard.PlaySequence({{notes[0], before}, {notes[1], after}});
  while (!keyboard.SequenceDone()) std::this_thread::sleep_for(1ms);
  std::uint64_t noteFrame[2] = {}, noteCycle[2] = {};
  for (int i = 0; i < 2; ++i) {
    noteFrame[i] = keyboard.Sequence()[static_cast<std::size_t>(i)].writtenFrame;
    noteCycle[i] = keyboard.Sequence()[static_cast<std::size_t>(i)].writtenCycle;
    EXPECT_EQ(noteFrame[i], static_cast<std::uint64_t>(i == 0 ? before : after)) << "the keyboard was late";
  }
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_RECORD_NOTE, 2000ms));
  std::this_thread::sleep_for(100ms);
  KVSTOPPLAY();
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> recorded;
  for (const auto& item : sink.Items())
    if (item.message == kv::WMU_RECORD_NOTE) recorded.emplace_back(item.wParam, item.lParam);
  const std::vector<std::pair<std::uintptr_t, std::intptr_t>> wanted = {{0u, kvtest::MakeLong(36, 100)},
                                                                        {1u, kvtest::MakeLong(38, 90)}};
  EXPECT_EQ(recorded, wanted);
  // Thru echoes each note once, stamped with its frame: at that frame when the output's turn in
  // the cycle comes after the input's, else at the first frame of the next cycle.
  int echoes = 0;
  for (const auto& a : monitor.Arrivals()) {
    if (a.message.bytes[0] != 0x99) continue;
    ASSERT_LT(echoes, 2) << "a note was echoed twice";
    const int i = echoes++;
    EXPECT_EQ(a.message, notes[i]);
    const bool sameFrame = a.frame == noteFrame[i];
    const bool nextCycle = a.frame == a.cycleFrame && a.cycleFrame == noteCycle[i] + a.cycleFrames;
    EXPECT_TRUE(sameFrame || nextCycle) << "note at frame " << noteFrame[i] << " (cycle " << noteCycle[i]
                                        << "), echo at " << a.frame << " (cycle " << a.cycleFrame << ")";
  }
  EXPECT_EQ(echoes, 2) << "thru echoes every note to the output";
}

TEST_F(JackStack, APortRemovedMidSongEndsThePlaybackWithAMessage) {
  kvtest::FrameMonitor monitor("KvTest gone");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor.PortName()));
  doc.songVector.fill(7);
  kv::FillSongPlayBuffer(doc);
  for (int c = 0; c < 64; ++c) doc.store.Set(6, 0, c, 90);
  ASSERT_EQ(Play(kv::PLAY_SONG, 350, 16), 1);
  ASSERT_TRUE(WaitForArrivals(monitor, 1, 3000ms));
  const auto removed = std::chrono::steady_clock::now();
  monitor.RemovePort();
  ExpectEndedAsLostDevice(removed, 2s, "the playback went on without its port");
}

TEST_F(JackStack, ClockOutSendsTwentyFourClocksPerBeatEachOnItsFrame) {
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor.PortName()));
  kvtest::StoreMidiSetting("Clock Out", "ON");
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 121, 7), 1);  // 168 timer ticks per beat: 7 steps, 24 clocks
  const std::int64_t origin = kv::Engine().originFrame.load();
  std::this_thread::sleep_for(800ms);
  KVSTOPPLAY();
  const auto got = monitor.Arrivals();
  ASSERT_GE(got.size(), 10u);
  EXPECT_EQ(got.front().message.bytes[0], 0xFA) << "Start first";
  EXPECT_EQ(got.back().message.bytes[0], 0xFC) << "Stop after everything else";
  std::int64_t clock = 0;
  std::int64_t worst = 0;
  for (const auto& a : got) {
    if (a.message.bytes[0] != 0xF8) continue;
    // Clock j is timer tick 7j + 1: 24 clocks per beat on the exact grid (992.6 frames apart).
    const std::int64_t error = static_cast<std::int64_t>(a.frame) - GridFrame(origin, 7 * clock++ + 1, 121, 168);
    worst = std::max(worst, std::abs(error));
  }
  std::printf("clock out over JACK: %lld clocks, worst arrival frame - grid frame %lld\n",
              static_cast<long long>(clock), static_cast<long long>(worst));
  EXPECT_GE(clock, 30);
  EXPECT_LE(worst, 1);
}

TEST_F(JackStack, FollowingAJackClientsClockPutsEachStepOnTheClocksFrame) {
  kvtest::FrameMonitor monitor("KvTest");
  kvtest::Keyboard master("KvTest clock");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor.PortName()));
  kvtest::StoreMidiSetting("Input", FindDevice(kv::InputDevices(), master.PortName()));
  kvtest::StoreMidiSetting("Clock In", "ON");
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 100, 4), 1);
  // 120 BPM from the master, counted in frames as a JACK program counts them (1000 frames a clock):
  // 12 clocks, Start, 48 clocks (two beats), from 50 ms on.
  const auto first = static_cast<std::int64_t>(monitor.LastCycleFrame()) + 2400;
  std::vector<kvtest::Keyboard::Timed> sequence;
  for (int i = 0; i < 60; ++i) {
    const std::int64_t at = first + 1000 * i;
    // Start comes two cycles before the first clock: a step on a clock that arrives in the same
    // cycle as its Start cannot be predicted and goes at the next cycle's first frame.
    if (i == 12) sequence.push_back({MidiMessage::Short(0xFA, 0, 0), at - 480});
    sequence.push_back({MidiMessage::Short(0xF8, 0, 0), at});
  }
  master.PlaySequence(sequence);
  while (!master.SequenceDone()) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);
  KVSTOPPLAY();
  // The frames the clocks went out at (a master late on a busy machine included).
  std::vector<std::uint64_t> clocks;
  for (const auto& t : master.Sequence())
    if (t.message.bytes[0] == 0xF8) clocks.push_back(t.writtenFrame);
  std::int64_t worst = 0;
  std::size_t step = 0;
  for (const auto& a : monitor.Arrivals()) {
    if (!IsAllNotesOff(a.message)) continue;
    // Step k of 4 divisions is on clock 6k after Start.
    const std::size_t at = 12 + 6 * step++;
    if (at >= clocks.size()) break;
    worst = std::max(worst, std::abs(static_cast<std::int64_t>(a.frame) - static_cast<std::int64_t>(clocks[at])));
  }
  std::printf("following a JACK clock: %zu steps, worst arrival frame - clock frame %lld\n", step,
              static_cast<long long>(worst));
  EXPECT_GE(step, 8u);
  EXPECT_LE(worst, 2);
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
  kvtest::StoreMidiSetting("Output", kv::kBuiltInSynthName);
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
  kvtest::StoreMidiSetting("Output", kv::kBuiltInSynthName);
  kvtest::StoreMidiSetting("Sound Font", bad);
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
  static kvtest::FrameMonitor* const monitor = new kvtest::FrameMonitor("KvTest");
  kvtest::StoreMidiSetting("Output", FindDevice(kv::OutputDevices(), monitor->PortName()));
  doc.songVector.fill(7);
  kv::FillSongPlayBuffer(doc);
  for (int c = 0; c < 64; ++c) doc.store.Set(6, 0, c, 90);
  ASSERT_EQ(Play(kv::PLAY_SONG, 350, 16), 1);
  ASSERT_TRUE(WaitForArrivals(*monitor, 1, 3000ms));
  const auto killed = std::chrono::steady_clock::now();
  server->Kill();
  ExpectEndedAsLostDevice(killed, 3s, "the playback went on after its server died");
  // The engine is usable again: with no server the stored port is simply gone.
  kv::ClearShownMessageBoxes();
  KVSENDMIDIEVENT(0x99, 36, 100);
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(kv::ShownMessageBoxes()[0].text, "Invalid or no output device installed!");
}

}  // namespace
