// Following the JACK transport on the real stack, driven as a user would drive it with jackd2's
// `jack_transport`: a start plays from the transport's first frame (the start waits for the first
// steps), a stop ends the playback, a song located at bar 3 plays from its third position, a
// relocation while rolling goes on at the next step boundary, Play and Stop drive the transport; as
// timebase master the program describes bar, beat and tempo (read with `jack_showtime` and a client
// of the test's own), follows another master's tempo once that one takes over, and gives the
// timebase back; `kvtool play --jack-transport` does the same.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/project_file.h"
#include "engine/device_config.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/playback.h"
#include "engine/transport_position.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/engine/jack_suite.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/engine/midi_settings.h"
#include "tests/engine/notifier_sink.h"
#include "tests/engine/transport_clients.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using kvtest::IsStep;

constexpr int kTempo = 240;        // at 4 divisions: a step every 3000 frames,
constexpr int kStepFrames = 3000;  // a bar of 4 beats every 48000
constexpr int kBarFrames = 48000;

std::string Transport(const std::string& commands) {
  return kvtest::RunJackTransport(commands);
}

class JackTransportTest : public kvtest::JackSuite {
 protected:
  void SetUp() override {
    JackSuite::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Transport("stop\nlocate 0"), "");
    // Song position p plays pattern p, whose notes say which one it is (velocity 10 + p).
    for (int p = 0; p < 4; ++p) {
      for (int c = 0; c < 16; ++c) doc.store.Set(p, 0, c, static_cast<std::uint8_t>(10 + p));
      doc.songVector[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p + 1);
    }
    doc.patternCount = 4;
    kv::FillSongPlayBuffer(doc);
    kvtest::StoreMidiSetting("Output", monitor.PortName());
    kvtest::StoreMidiSetting("JACK Transport", "ON");
    ASSERT_TRUE(kv::ApplyJackTransportSettings()) << "the transport client did not open";
  }
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
    kvtest::StoreMidiSetting("JACK Transport", "OFF");
    kv::ApplyJackTransportSettings();
    Transport("stop\nlocate 0");
  }
  std::int16_t Play(std::int16_t mode, std::int16_t beats = 4) {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), 4, kTempo, mode, &doc.currentPattern, 10, beats,
                      doc.stepTable.data(), doc.songPlayBuffer.data(), 0);
  }
  // Our steps as they arrived, in order.
  std::vector<kvtest::Arrival> Steps() const {
    std::vector<kvtest::Arrival> steps;
    for (const auto& a : monitor.Arrivals())
      if (IsStep(a.message)) steps.push_back(a);
    return steps;
  }
  // The velocity of the note that came with a step (which pattern played).
  int PatternOf(const kvtest::Arrival& step) const {
    const auto all = monitor.Arrivals();
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
      if (all[i].frame == step.frame && IsStep(all[i].message)) return all[i + 1].message.bytes[2] - 10;
    return -1;
  }
  bool WaitForRolling(bool rolling, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if ((kvtest::ReadTransport().state == JackTransportRolling) == rolling) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  kvtest::RecordingSink sink;
  kvtest::FrameMonitor monitor{"KvTest"};
};

TEST_F(JackTransportTest, AStartPlaysFromTheTransportsFirstFrameAndItsStopEndsThePlayback) {
  ASSERT_EQ(Transport("play"), "");
  // Nothing plays: the program is asked to (and the transport waits for its first steps).
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_TRANSPORT_START, 2000ms));
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  std::this_thread::sleep_for(800ms);
  ASSERT_EQ(Transport("stop"), "");
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 2000ms)) << "the stop of the transport did not end it";
  kv::WaitForRetiredPlayback();
  const auto steps = Steps();
  ASSERT_GE(steps.size(), 8u);
  EXPECT_EQ(steps.front().transportFrame, 0u) << "the first step, on the transport's first frame, was lost";
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_TRUE(steps[k].rolling);
    EXPECT_EQ(steps[k].transportFrame, k * kStepFrames) << "step " << k;
  }
  EXPECT_EQ(kv::Engine().playing.load(), 0);
}

TEST_F(JackTransportTest, PlayAndStopInTheProgramStartAndStopTheTransport) {
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  ASSERT_TRUE(WaitForRolling(true, 2000ms)) << "Play did not start the transport";
  std::this_thread::sleep_for(400ms);
  KVSTOPPLAY();
  EXPECT_TRUE(WaitForRolling(false, 1000ms)) << "Stop did not stop the transport";
  const auto steps = Steps();
  ASSERT_GE(steps.size(), 4u);
  for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].transportFrame, k * kStepFrames) << "step " << k;
}

TEST_F(JackTransportTest, ASongStartedAtBarThreeOfTheTransportPlaysFromItsThirdPositionUntilTheStop) {
  ASSERT_EQ(Transport("locate " + std::to_string(2 * kBarFrames) + "\nplay"), "");
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_TRANSPORT_START, 2000ms));
  ASSERT_EQ(Play(kv::PLAY_SONG), 1);
  std::this_thread::sleep_for(1300ms);  // bar 3 and the start of bar 4
  ASSERT_EQ(Transport("stop"), "");
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 2000ms));
  kv::WaitForRetiredPlayback();
  const std::size_t stoppedWith = monitor.Arrivals().size();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(monitor.Arrivals().size(), stoppedWith) << "notes came after the stop";
  const auto steps = Steps();
  ASSERT_GE(steps.size(), 17u);
  EXPECT_EQ(steps.front().transportFrame, 2u * kBarFrames);
  EXPECT_EQ(PatternOf(steps.front()), 2) << "bar 3 is the song's third position";
  EXPECT_EQ(PatternOf(steps[16]), 3) << "bar 4 its fourth";
  for (std::size_t k = 0; k < steps.size(); ++k)
    EXPECT_EQ(steps[k].transportFrame, 2u * kBarFrames + k * kStepFrames) << "step " << k;
  bool told = false;
  for (const auto& item : sink.Items()) told |= item.message == kv::WMU_SONG_ENTRY && item.wParam == 2;
  EXPECT_TRUE(told) << "the song window was not told the position";
}

TEST_F(JackTransportTest, ARelocationWhileRollingGoesOnFromTheNewPlaceAtItsNextStep) {
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  ASSERT_TRUE(WaitForRolling(true, 2000ms));
  std::this_thread::sleep_for(300ms);
  const std::size_t before = Steps().size();
  constexpr int kPlace = 100'000;  // step 33 and a third: the next boundary is step 34, at 102000
  ASSERT_EQ(Transport("locate " + std::to_string(kPlace)), "");
  std::this_thread::sleep_for(500ms);
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  const auto steps = Steps();
  std::size_t moved = before;
  while (moved < steps.size() && steps[moved].transportFrame < static_cast<std::uint64_t>(kPlace)) ++moved;
  ASSERT_LT(moved + 3, steps.size()) << "nothing played at the new place";
  EXPECT_EQ(steps[moved].transportFrame, 34u * kStepFrames);
  for (std::size_t k = moved; k < steps.size(); ++k)
    EXPECT_EQ(steps[k].transportFrame, (34 + k - moved) * kStepFrames) << "step " << k;
  // Of the old place, nothing sounds after the transport has moved.
  for (std::size_t k = 0; k < moved; ++k)
    EXPECT_LT(steps[k].frame, steps[moved].frame - (steps[moved].transportFrame - kPlace)) << "step " << k;
}

TEST_F(JackTransportTest, AsTimebaseMasterItDescribesBarBeatAndTempoAndGivesTheTimebaseBack) {
  kvtest::StoreMidiSetting("JACK Timebase", "ON");
  ASSERT_EQ(Play(kv::PLAY_PATTERN, 3), 1);  // three beats a bar
  ASSERT_TRUE(WaitForRolling(true, 2000ms));
  std::this_thread::sleep_for(1200ms);
  const kvtest::TransportReading r = kvtest::ReadTransport();
  ASSERT_TRUE(r.position.valid & JackPositionBBT) << "no bar, beat and tick";
  EXPECT_EQ(r.position.beats_per_bar, 3.0f);
  EXPECT_EQ(r.position.beat_type, 4.0f);
  EXPECT_EQ(r.position.ticks_per_beat, kv::kTransportTicksPerBeat);
  EXPECT_EQ(r.position.beats_per_minute, kTempo);
  const kv::BarBeatTick at = kv::BarBeatTickAt(r.position.frame, 48000, kTempo, 3);
  EXPECT_EQ(r.position.bar, at.bar);
  EXPECT_EQ(r.position.beat, at.beat);
  EXPECT_EQ(r.position.tick, at.tick);
  EXPECT_EQ(r.position.bar_start_tick, (at.bar - 1) * 3.0 * kv::kTransportTicksPerBeat);
  // jackd2's own monitor shows the same: the frame and the bar, beat and tick it was at.
  const std::string line = kvtest::LastShowtimeLine(700);
  unsigned frame = 0;
  int bar = 0, beat = 0, tick = 0;
  const std::size_t bbt = line.find("BBT:");
  ASSERT_NE(bbt, std::string::npos) << line;
  ASSERT_EQ(std::sscanf(line.c_str(), "frame = %u", &frame), 1) << line;
  ASSERT_EQ(std::sscanf(line.c_str() + bbt, "BBT: %d|%d|%d", &bar, &beat, &tick), 3) << line;
  const kv::BarBeatTick shown = kv::BarBeatTickAt(frame, 48000, kTempo, 3);
  EXPECT_EQ(bar, shown.bar) << line;
  EXPECT_EQ(beat, shown.beat) << line;
  EXPECT_EQ(tick, shown.tick) << line;
  EXPECT_GE(bar, 2) << "a second and more at 240 BPM is past the first bar of three beats";
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  kvtest::StoreMidiSetting("JACK Timebase", "OFF");
  kv::ApplyJackTransportSettings();
  ASSERT_EQ(Transport("play"), "");
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(kvtest::ReadTransport().position.valid & JackPositionBBT) << "the timebase was not given back";
}

TEST_F(JackTransportTest, WhenAnotherClientTakesTheTimebaseItsTempoIsFollowed) {
  kvtest::StoreMidiSetting("JACK Timebase", "ON");
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  ASSERT_TRUE(WaitForRolling(true, 2000ms));
  std::this_thread::sleep_for(300ms);
  kvtest::TestTimebaseMaster other("KvTest master", 300, 4);  // a step every 2400 frames
  ASSERT_TRUE(other.Take());
  const std::uint64_t takenAt = kvtest::ReadTransport().position.frame;
  std::this_thread::sleep_for(800ms);
  KVSTOPPLAY();
  kv::WaitForRetiredPlayback();
  const auto steps = Steps();
  std::vector<std::uint64_t> late;
  for (const auto& s : steps)
    if (s.transportFrame > takenAt + 24'000) late.push_back(s.transportFrame);  // half a second on
  ASSERT_GE(late.size(), 5u);
  for (std::size_t k = 0; k < late.size(); ++k) {
    EXPECT_EQ(late[k] % 2400, 0u) << "not on the other master's grid: " << late[k];
    if (k > 0) {
      EXPECT_EQ(late[k] - late[k - 1], 2400u);
    }
  }
  bool shown = false;
  for (const auto& item : sink.Items()) shown |= item.message == kv::WMU_CLOCK_TEMPO && item.wParam == 300;
  EXPECT_TRUE(shown) << "the followed tempo was not shown";
}

TEST_F(JackTransportTest, KvtoolPlayFollowsTheTransportAndStopsItAtTheEnd) {
  kvtest::TempDir dir;
  const std::string project = dir.File("beat.kvp");
  doc.tempo = kTempo;
  doc.divisionsPerBeat = 4;
  ASSERT_TRUE(kv::WriteProjectFile(project, doc));
  kvtest::StoreMidiSetting("JACK Transport", "OFF");
  kv::ApplyJackTransportSettings();
  const std::string command = std::string(KVTOOL_PATH) + " play " + project + " --output '" + monitor.PortName() +
                              "' --jack-transport --timebase --seconds 2 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(kvtest::ReadTransport().state, JackTransportStopped) << "kvtool left the transport rolling";
  const auto steps = Steps();
  ASSERT_GE(steps.size(), 20u);
  for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].transportFrame, k * kStepFrames) << "step " << k;
}

}  // namespace
