// Following an external MIDI clock on the loopback devices: a test master sends clocks at chosen
// moments (steady, with a tempo change, with jitter) and the steps must fall where the clock puts
// them; Start, Continue after a Song Position Pointer, Stop, and the messages for a lost clock and
// a tempo out of range.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/clock_follower.h"
#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/engine_state.h"
#include "engine/loopback_devices.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/loopback_playback.h"
#include "tests/engine/notifier_sink.h"

namespace {

using namespace std::chrono_literals;

bool IsStep(const kv::RecordedMessage& r) {
  return kvtest::IsAllNotesOff(r.message);
}

// The clocks a master sends: ideal times (from the tempo) and the stamps it sends them with.
struct ClockPlan {
  std::vector<std::int64_t> ideal, stamp;
};

// `preRoll` clocks before Start, then clocks at `bpm` (switching to `bpm2` at clock `change` after
// Start), each stamped with uniform jitter of up to `jitterNs`.
ClockPlan PlanClocks(std::int64_t firstNs, int preRoll, int count, double bpm, double bpm2, int change,
                     std::int64_t jitterNs) {
  ClockPlan plan;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int64_t> jitter(-jitterNs, jitterNs);
  double t = static_cast<double>(firstNs);
  for (int i = 0; i < preRoll + count; ++i) {
    plan.ideal.push_back(static_cast<std::int64_t>(t));
    plan.stamp.push_back(plan.ideal.back() + (jitterNs ? jitter(random) : 0));
    t += 60e9 / (24 * (i - preRoll >= change ? bpm2 : bpm));
  }
  return plan;
}

// Where step k of D divisions belongs: its clock, plus its fraction of the way to the next one.
double IdealStepNs(const ClockPlan& plan, int preRoll, int k, int divisions) {
  const int whole = 24 * k / divisions;
  const double fraction = static_cast<double>(24 * k % divisions) / divisions;
  const auto at = static_cast<std::size_t>(preRoll + whole);
  return static_cast<double>(plan.ideal[at]) + fraction * static_cast<double>(plan.ideal[at + 1] - plan.ideal[at]);
}

class ClockFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::PrepareLoopbackPlayback(doc, 50'000'000);
    kvtest::StoreMidiSetting("Input", kv::kLoopbackInputName);
    kvtest::StoreMidiSetting("Clock In", "ON");
    for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(0, 0, c, 100);
  }
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
    kv::SetLoopbackLookaheadNs(0);
  }
  std::int16_t Arm(std::int16_t mode, int divisions, int songStart = 0) {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), static_cast<std::int16_t>(divisions), 100, mode,
                      &doc.currentPattern, 10, 4, doc.stepTable.data(), doc.songPlayBuffer.data(),
                      static_cast<std::int16_t>(songStart));
  }
  // Sends the plan's clocks at their stamps, Start (or SPP and Continue) just before clock `preRoll`.
  static void RunMaster(const ClockPlan& plan, int preRoll, int sppSixteenths = -1) {
    for (std::size_t i = 0; i < plan.stamp.size(); ++i) {
      kv::SleepUntilNs(plan.stamp[i]);
      if (static_cast<int>(i) == preRoll) {
        if (sppSixteenths >= 0) {
          kv::LoopbackInputSend(0xF2, static_cast<std::uint8_t>(sppSixteenths & 0x7F),
                                static_cast<std::uint8_t>(sppSixteenths >> 7));
          kv::LoopbackInputSend(0xFB, 0, 0);
        } else {
          kv::LoopbackInputSend(0xFA, 0, 0);
        }
      }
      kv::LoopbackInputSendAt(0xF8, 0, 0, plan.stamp[i]);
    }
  }
  bool Told(int error) {
    for (const auto& item : sink.Items())
      if (item.kind == kv::NotifierItem::Kind::Error && item.message == error) return true;
    return false;
  }

  kv::Document doc;
  kvtest::RecordingSink sink;
};

TEST_F(ClockFollow, EachStepFallsWhereTheClockPutsIt) {
  constexpr int kChange = 36;
  struct Case {
    const char* what;
    double bpm, bpm2;
    int divisions;
    std::int64_t jitterNs;
    double boundUs;    // the largest distance of a step from where the clock puts it
    double settledUs;  // the same from 8 clocks after a tempo change on
  } cases[] = {
      {"steady", 120, 120, 4, 0, 50, 50},
      {"steady, 7 divisions", 120, 120, 7, 0, 50, 50},
      {"steady, 16 divisions", 97, 97, 16, 0, 50, 50},
      // The steps predicted up to 25 ms ahead (two clocks here) when the tempo jumps are off by
      // two clocks' difference (4.2 ms); the clocks after that put them right again.
      {"tempo 120 to 150 in the middle of the pattern", 120, 150, 4, 0, 4500, 100},
      {"jitter of +-1 ms", 120, 120, 4, 1'000'000, 1500, 1500},
      {"jitter of +-1 ms, 7 divisions", 120, 120, 7, 1'000'000, 1500, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kv::ClearLoopbackOutputLog();
    sink.Clear();
    ASSERT_EQ(Arm(kv::PLAY_PATTERN, c.divisions), 1);
    constexpr int preRoll = 12, count = 72;  // 3 beats of clock, a change after 1.5
    const ClockPlan plan =
        PlanClocks(kv::SteadyNowNs() + 20'000'000, preRoll, count, c.bpm, c.bpm2, kChange, c.jitterNs);
    RunMaster(plan, preRoll);
    std::this_thread::sleep_for(60ms);
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
    std::vector<std::int64_t> steps;
    for (const auto& r : kv::LoopbackOutputLog())
      if (IsStep(r)) steps.push_back(r.dueNs);
    // Every step up to the last clock, once each, in order.
    const int expected = (count - 1) * c.divisions / 24 + 1;
    EXPECT_GE(static_cast<int>(steps.size()), expected);
    EXPECT_LE(static_cast<int>(steps.size()), expected + 1);
    double worst = 0, settled = 0;
    for (int k = 0; k < std::min<int>(expected, static_cast<int>(steps.size())); ++k) {
      if (k > 0) {
        EXPECT_GE(steps[static_cast<std::size_t>(k)], steps[static_cast<std::size_t>(k - 1)]);
      }
      const double error =
          static_cast<double>(steps[static_cast<std::size_t>(k)]) - IdealStepNs(plan, preRoll, k, c.divisions);
      worst = std::max(worst, std::abs(error));
      if (24 * k / c.divisions >= kChange + 8) settled = std::max(settled, std::abs(error));
    }
    std::printf("following, %s: %zu steps, worst %.1f us from where the clock puts them\n", c.what, steps.size(),
                worst / 1000);
    EXPECT_LE(worst / 1000, c.boundUs);
    EXPECT_LE(settled / 1000, c.settledUs);
  }
}

TEST_F(ClockFollow, PlayArmsAndWaitsUntilStartAndStopFromTheInputEndsIt) {
  ASSERT_EQ(Arm(kv::PLAY_PATTERN, 4), 1);
  ASSERT_TRUE(sink.WaitFor([](const auto& i) { return i.message == kv::WMU_CLOCK_WAITING && i.wParam == 1; }, 1000ms));
  const ClockPlan plan = PlanClocks(kv::SteadyNowNs() + 10'000'000, 36, 24, 120, 120, 0, 0);
  // A clock without Start plays nothing.
  RunMaster(ClockPlan{{plan.ideal.begin(), plan.ideal.begin() + 24}, {plan.stamp.begin(), plan.stamp.begin() + 24}},
            -1);
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(kv::LoopbackOutputLog().empty()) << "notes before Start";
  EXPECT_EQ(kv::Engine().playing.load(), 1);
  RunMaster(ClockPlan{{plan.ideal.begin() + 24, plan.ideal.end()}, {plan.stamp.begin() + 24, plan.stamp.end()}}, 12);
  EXPECT_TRUE(sink.WaitFor([](const auto& i) { return i.message == kv::WMU_CLOCK_WAITING && i.wParam == 0; }, 500ms));
  EXPECT_TRUE(sink.WaitFor([](const auto& i) { return i.message == kv::WMU_CLOCK_TEMPO && i.wParam == 120; }, 500ms))
      << "the tempo field shows the followed tempo";
  EXPECT_FALSE(kv::LoopbackOutputLog().empty());
  kv::LoopbackInputSend(0xFC, 0, 0);
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 1000ms)) << "Stop from the input";
  kv::WaitForRetiredPlayback();
  EXPECT_EQ(kv::Engine().playing.load(), 0);
  EXPECT_FALSE(Told(kv::kErrorClockLost));
}

TEST_F(ClockFollow, ContinueAfterASongPositionStartsTheSongThere) {
  doc.songVector.fill(-1);
  doc.songVector[0] = 1;
  doc.songVector[1] = 2;
  kv::FillSongPlayBuffer(doc);
  for (int c = 0; c < kv::kMaxSteps; ++c) doc.store.Set(1, 5, c, 77);  // pattern 2: key 40
  ASSERT_EQ(Arm(kv::PLAY_SONG, 4), 1);
  // Position 18 sixteenths: the second pattern (16 sixteenths of 4 beats), its third step.
  const ClockPlan plan = PlanClocks(kv::SteadyNowNs() + 10'000'000, 6, 30, 120, 120, 0, 0);
  RunMaster(plan, 6, 18);
  std::this_thread::sleep_for(60ms);
  const auto log = kv::LoopbackOutputLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].message, kv::MidiMessage::Short(0x99, 40, 77)) << "the song goes on in its second pattern";
  // The first step is the clock's first clock: 18 sixteenths = 108 clocks, the 3rd step of the
  // pattern exactly on it.
  EXPECT_NEAR(static_cast<double>(log[0].dueNs), static_cast<double>(plan.ideal[6]), 50'000);
}

TEST_F(ClockFollow, AClockThatStopsOrLeavesTheTempoRangeEndsThePlaybackWithAMessage) {
  struct Case {
    const char* what;
    double bpm;
    int count;
    int error;
  } cases[] = {{"stops for 2 s", 120, 30, kv::kErrorClockLost}, {"at 400 BPM", 400, 60, kv::kErrorClockTempo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sink.Clear();
    ASSERT_EQ(Arm(kv::PLAY_PATTERN, 4), 1);
    const auto started = std::chrono::steady_clock::now();
    RunMaster(PlanClocks(kv::SteadyNowNs() + 10'000'000, 2, c.count, c.bpm, c.bpm, 0, 0), 2);
    ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 4000ms));
    kv::WaitForRetiredPlayback();
    EXPECT_TRUE(Told(c.error));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    EXPECT_EQ(kv::Engine().playing.load(), 0);
  }
  EXPECT_NE(kv::EngineErrorText(kv::kErrorClockLost).find("stopped for 2 seconds"), std::string::npos);
}

TEST_F(ClockFollow, RecordingAndThruWorkWhileFollowing) {
  kvtest::StoreMidiSetting("Midi Thru", "ON");
  ASSERT_EQ(Arm(kv::PLAY_RECORD, 4), 1);
  const ClockPlan plan = PlanClocks(kv::SteadyNowNs() + 10'000'000, 2, 40, 120, 120, 0, 0);
  std::thread master([&] { RunMaster(plan, 2); });
  // In the third step (clocks 12 to 18 after Start).
  kv::SleepUntilNs(plan.ideal[2 + 14]);
  kv::LoopbackInputSendAt(0x99, 36, 100, plan.ideal[2 + 14]);
  master.join();
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_RECORD_NOTE, 1000ms));
  for (const auto& item : sink.Items())
    if (item.message == kv::WMU_RECORD_NOTE) {
      EXPECT_EQ(item.wParam, 2u) << "recorded on the step it was played on";
    }
  int echoes = 0;
  for (const auto& r : kv::LoopbackOutputLog()) echoes += r.message == kv::MidiMessage::Short(0x99, 36, 100);
  EXPECT_EQ(echoes, 1);
}

}  // namespace
