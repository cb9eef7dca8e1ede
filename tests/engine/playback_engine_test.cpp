// The entry points against the loopback devices: what is refused and why, the messages of a real
// playback and their times, the end of a song, recording with thru, a device that goes away.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_errors.h"
#include "engine/loopback_devices.h"
#include "engine/periodic_timer.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/loopback_playback.h"
#include "tests/engine/notifier_sink.h"

namespace {

using namespace std::chrono_literals;
using kv::MidiMessage;

void Store(const char* key, const char* value) {
  kvtest::StoreMidiSetting(key, value);
}

class PlaybackEngine : public ::testing::Test {
 protected:
  void SetUp() override { kvtest::PrepareLoopbackPlayback(doc, 0); }
  // The engine works on pointers into doc, so the playback must have retired before the fixture
  // and its document are destroyed.
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
    kv::SetUnscriptedMessageBoxAnswer(std::nullopt);
  }
  // The defaults give 350 x 16 = 5600 ticks a minute, one every 10.7 ms, so even a sleep of 50 ms
  // spans several ticks. The tests read a result of 1 as started and 0 as refused.
  std::int16_t Play(std::int16_t mode, std::int16_t tempo = 350, std::int16_t divisions = 16, std::int16_t beats = 4,
                    std::int16_t songStart = 0) {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), divisions, tempo, mode, &doc.currentPattern, 10, beats,
                      doc.stepTable.data(), doc.songPlayBuffer.data(), songStart);
  }
  // The messages the tick functions produce for `ticks` ticks of this document, as a model.
  std::vector<MidiMessage> Expected(int ticks, bool song, int divisions, int beats, int songStart = 0,
                                    int* positions = nullptr) {
    // Runs the ticks on a rig instead of a device, so the result does not depend on timing. It
    // reads the document as it is now: a test that changes doc after its playback would compare
    // against the wrong model.
    kvtest::EngineRig rig;
    rig.state.patterns.store(doc.store.Data());
    rig.state.kit.store(doc.kit.entries.data());
    rig.state.currentPattern.store(&doc.currentPattern);
    rig.state.songBuffer.store(doc.songPlayBuffer.data());
    rig.state.songPos.store(songStart);
    rig.state.playing.store(1);
    rig.Configure(divisions, beats, 10);
    rig.Run(ticks, song);
    std::vector<MidiMessage> out;
    for (const auto& m : rig.output.sent) out.push_back(m.message);
    if (positions) *positions = static_cast<int>(rig.poster.posted.size());
    return out;
  }
  static std::vector<MidiMessage> Messages(const std::vector<kv::RecordedMessage>& log) {
    std::vector<MidiMessage> out;
    for (const auto& r : log) out.push_back(r.message);
    return out;
  }
  // Counts the controller 123 messages (all notes off), which stand for one tick each. The mask
  // drops the channel: 0xB9, channel 10, becomes 0xB0.
  static int Ticks(const std::vector<kv::RecordedMessage>& log) {
    int n = 0;
    for (const auto& r : log) n += (r.message.bytes[0] & 0xF0) == 0xB0 && r.message.bytes[1] == 123;
    return n;
  }
  void Beat(int pattern) {
    for (int c = 0; c < kv::kMaxSteps; c += 2) doc.store.Set(pattern, c % 25, c, static_cast<std::uint8_t>(20 + c));
  }

  kv::Document doc;
  kvtest::RecordingSink sink;
};

TEST_F(PlaybackEngine, RefusesWithTheDeviceMessageWhenNoUsableOutputIsStored) {
  for (const char* stored : std::initializer_list<const char*>{"<none>", "A device that is gone", nullptr}) {
    SCOPED_TRACE(stored ? stored : "(absent)");
    // Each round begins with no profile, otherwise the last case would still find the name stored
    // by the round before it.
    std::remove(kv::ProfilePath().c_str());
    if (stored) Store("Output", stored);
    kv::ClearShownMessageBoxes();
    EXPECT_EQ(Play(kv::PLAY_PATTERN), 0);
    EXPECT_EQ(kv::Engine().playing.load(), 0);
    ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(kv::ShownMessageBoxes()[0].text, "Invalid or no output device installed!");
    EXPECT_EQ(kv::ShownMessageBoxes()[0].caption, "Error");
    EXPECT_EQ(kv::ShownMessageBoxes()[0].icon, kv::BoxIcon::Error);
  }
}

TEST_F(PlaybackEngine, RecordingWithoutAnInputClosesTheOutputAgain) {
  Store("Input", "<none>");
  EXPECT_EQ(Play(kv::PLAY_RECORD), 0);
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(kv::ShownMessageBoxes()[0].text, "Invalid or no input device installed!");
  // Play has returned 0, so no later stop will close anything: the refusal itself must leave no
  // output open.
  EXPECT_EQ(kv::OpenLoopbackOutputs(), 0);
  EXPECT_EQ(kv::Engine().playing.load(), 0);
}

TEST_F(PlaybackEngine, PlaysTheTickMessagesInOrderOnAnExactGrid) {
  Beat(0);
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  EXPECT_EQ(Play(kv::PLAY_PATTERN), 0) << "a second start while playing is refused";
  std::this_thread::sleep_for(400ms);
  KVSTOPPLAY();
  // Checked with no wait in between: the stop must have closed the device by the time it returns.
  EXPECT_EQ(kv::OpenLoopbackOutputs(), 0);
  EXPECT_TRUE(kv::ShownMessageBoxes().empty());
  const auto log = kv::LoopbackOutputLog();
  // The tick count comes from the log and not from the sleep, because a busy machine may get fewer
  // ticks done. The model is then run for just as many.
  const int ticks = Ticks(log);
  // 400 ms hold about 37 ticks, so 20 leaves room for a slow start.
  ASSERT_GE(ticks, 20) << "350 BPM at 16 divisions ticks every 10.7 ms";
  int expectedPositions = 0;
  EXPECT_EQ(Messages(log), Expected(ticks, false, 16, 4, 0, &expectedPositions));

  // Tick k is due at start + k x 60 s / 5600, to the nanosecond, whatever the wake-ups did.
  const kv::TickSchedule grid(0, 60'000'000'000LL, 350 * 16);
  std::int64_t firstDue = 0;
  int k = 0;
  for (const auto& r : log) {
    if (r.message.bytes[1] == 123 && (r.message.bytes[0] & 0xF0) == 0xB0) {
      ++k;
      // The start time is not known here, so both sides are measured from tick 1. Tick 3, for
      // example, must be due 2 x 10.714 = 21.43 ms after it, and an error that adds up from tick
      // to tick would show.
      if (k == 1) firstDue = r.dueNs;
      EXPECT_EQ(r.dueNs - firstDue, grid.DueNs(static_cast<std::uint64_t>(k)) - grid.DueNs(1)) << "tick " << k;
    }
    EXPECT_LT(r.sentNs - r.dueNs, 50'000'000) << "sent long after its due time";
    EXPECT_GE(r.sentNs, r.dueNs) << "a plain device gets its messages at the due time, not before";
  }

  const auto items = sink.Items();
  ASSERT_FALSE(items.empty());
  // The stop message must come last: a position arriving after it would reach a frame that already
  // takes the playback as over.
  EXPECT_EQ(items.back().kind, kv::NotifierItem::Kind::Broadcast);
  EXPECT_EQ(items.back().message, kv::WMU_PLAY_STOPPED);
  int positions = 0;
  for (const auto& i : items) positions += i.message == kv::WMU_POSITION;
  EXPECT_EQ(positions, expectedPositions);
}

TEST_F(PlaybackEngine, StopWhileIdleDoesNothing) {
  KVSTOPPLAY();
  EXPECT_TRUE(sink.Items().empty());
}

TEST_F(PlaybackEngine, OneShotMessageIsSentOutsidePlaybackAndDroppedDuringIt) {
  KVSENDMIDIEVENT(0x99, 36, 90);
  EXPECT_EQ(Messages(kv::LoopbackOutputLog()), std::vector{MidiMessage::Short(0x99, 36, 90)});
  EXPECT_EQ(kv::OpenLoopbackOutputs(), 0) << "the device is closed again at once";

  kv::ClearLoopbackOutputLog();
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  // Key 77 marks this message, so the loop below can find it among those of the playback.
  KVSENDMIDIEVENT(0x99, 77, 90);
  std::this_thread::sleep_for(50ms);
  KVSTOPPLAY();
  for (const auto& r : kv::LoopbackOutputLog()) EXPECT_NE(r.message.bytes[1], 77);
  EXPECT_TRUE(kv::ShownMessageBoxes().empty()) << "dropped silently";

  // With no profile there is no stored output, and the one-shot message must report that just as a
  // refused start does.
  std::remove(kv::ProfilePath().c_str());
  KVSENDMIDIEVENT(0x99, 36, 90);
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(kv::ShownMessageBoxes()[0].text, "Invalid or no output device installed!");
}

TEST_F(PlaybackEngine, ASongEndsByItselfAfterItsLastPatternAndClosesItsDevice) {
  struct Case {
    std::int16_t start;
    int firstEntry;
  };
  // A start of -1 is expected to play from the first entry like 0, while 1 skips that entry.
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{1, 1}}) {
    SCOPED_TRACE("start " + std::to_string(c.start));
    kv::ClearLoopbackOutputLog();
    sink.Clear();
    Beat(2);
    Beat(4);
    doc.songVector.fill(0);
    // Song entries count patterns from 1, so 3 and 5 are the patterns filled by Beat(2) and
    // Beat(4). The play buffer is derived from this vector and has to be filled again before Play.
    doc.songVector[0] = 3;
    doc.songVector[1] = 5;
    kv::FillSongPlayBuffer(doc);
    ASSERT_EQ(Play(kv::PLAY_SONG, 350, 2, 3, c.start), 1);
    ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED)) << "the song did not end";
    kv::WaitForRetiredPlayback();
    EXPECT_EQ(kv::Engine().playing.load(), 0);
    EXPECT_EQ(kv::OpenLoopbackOutputs(), 0);
    // A pattern lasts 2 divisions x 3 beats = 6 ticks: 12 ticks for both entries, 6 when the song
    // starts at the second.
    const int ticks = 6 * (2 - c.firstEntry);
    EXPECT_EQ(Messages(kv::LoopbackOutputLog()), Expected(ticks, true, 2, 3, c.firstEntry));
    // The frame learns the pattern numbers from the high words of WMU_POSITION.
    std::vector<int> numbers;
    for (const auto& i : sink.Items())
      if (i.message == kv::WMU_POSITION) numbers.push_back(static_cast<int>(i.lParam >> 16));
    // One position is expected for each beat, so a start at 0 gives 3, 3, 3, 5, 5, 5 and a start
    // at 1 gives 5, 5, 5.
    std::vector<int> expected;
    for (int e = c.firstEntry; e < 2; ++e)
      for (int b = 0; b < 3; ++b) expected.push_back(e == 0 ? 3 : 5);
    EXPECT_EQ(numbers, expected);
  }
}

TEST_F(PlaybackEngine, RecordingPostsNotesWithTheirStepAndEchoesThemWhenThruIsOn) {
  struct Case {
    const char* thru;
    bool echoed;
  };
  for (const Case c : {Case{"ON", true}, Case{"OFF", false}}) {
    SCOPED_TRACE(c.thru);
    Store("Input", kv::kLoopbackInputName);
    Store("Midi Thru", c.thru);
    kv::ClearLoopbackOutputLog();
    sink.Clear();
    ASSERT_EQ(Play(kv::PLAY_RECORD, 60, 2, 4), 1);  // 500 ms per step
    std::this_thread::sleep_for(700ms);             // after the tick of step 0, before step 1
    // 0x99 is a note-on on channel 10, the channel Play passes, and 0x98 is one on channel 9. Only
    // the first may be posted, hence the single note expected below.
    EXPECT_TRUE(kv::LoopbackInputSend(0x99, 36, 100));
    EXPECT_TRUE(kv::LoopbackInputSend(0x98, 37, 100));
    KVSTOPPLAY();
    EXPECT_FALSE(kv::LoopbackInputSend(0x99, 38, 100)) << "the input is stopped with the playback";
    std::vector<kv::NotifierItem> notes;
    for (const auto& i : sink.Items())
      if (i.message == kv::WMU_RECORD_NOTE) notes.push_back(i);
    ASSERT_EQ(notes.size(), 1u);
    // The note came 700 ms into steps of 500 ms and must still carry step 0, whose tick was the
    // latest one.
    EXPECT_EQ(notes[0].wParam, 0u);
    EXPECT_EQ(notes[0].lParam, kvtest::MakeLong(36, 100));
    int echoes = 0;
    for (const auto& r : kv::LoopbackOutputLog()) echoes += r.message == MidiMessage::Short(0x99, 36, 100);
    EXPECT_EQ(echoes, c.echoed ? 1 : 0);
  }
}

TEST_F(PlaybackEngine, ADeviceThatGoesAwayEndsThePlaybackWithAMessage) {
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  std::this_thread::sleep_for(50ms);
  kv::SetLoopbackLost(true);
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 2000ms));
  kv::WaitForRetiredPlayback();
  EXPECT_EQ(kv::Engine().playing.load(), 0);
  EXPECT_EQ(kv::OpenLoopbackOutputs(), 0);
  // Both items matter, and so does their order: the error has to be queued before the stop
  // message, which stays last.
  const auto items = sink.Items();
  ASSERT_GE(items.size(), 2u);
  const auto error =
      std::find_if(items.begin(), items.end(), [](const auto& i) { return i.kind == kv::NotifierItem::Kind::Error; });
  ASSERT_NE(error, items.end());
  EXPECT_EQ(error->message, kv::kErrorDeviceLost);
  EXPECT_EQ(kv::EngineErrorText(error->message),
            "The MIDI output device \"Loopback Out\" is no longer available. Playback has stopped.");
  EXPECT_EQ(items.back().message, kv::WMU_PLAY_STOPPED);
}

TEST_F(PlaybackEngine, ADeviceThatTakesTimeStampsGetsEachTickAheadOfItsDueTime) {
  kv::SetLoopbackLookaheadNs(20'000'000);
  Beat(0);
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  std::this_thread::sleep_for(200ms);
  KVSTOPPLAY();
  const auto log = kv::LoopbackOutputLog();
  ASSERT_GE(Ticks(log), 5);
  for (const auto& r : log) {
    // The reverse of the check for a plain device: here sending comes first. The upper limit is
    // the 20 ms lookahead plus 5 ms of tolerance.
    const std::int64_t ahead = r.dueNs - r.sentNs;
    EXPECT_GT(ahead, 0) << "a time-stamped device gets its messages before they are due";
    EXPECT_LT(ahead, 25'000'000);
  }
  EXPECT_EQ(Messages(log), Expected(Ticks(log), false, 16, 4));
}

// Edits the document from this thread while the engine reads it. The messages depend on how the
// two interleave, so no model can be compared; the test asks only that ticks keep coming, 10 of
// the roughly 28 that fit into 300 ms.
TEST_F(PlaybackEngine, TheUiThreadMayEditTheStoreAndTheCurrentPatternWhilePlaying) {
  ASSERT_EQ(Play(kv::PLAY_PATTERN), 1);
  const auto end = std::chrono::steady_clock::now() + 300ms;
  int i = 0;
  while (std::chrono::steady_clock::now() < end) {
    doc.store.Set(i % 3, i % 25, i % 64, static_cast<std::uint8_t>(i % 128));
    // Keys run from 35 to 94 and velocities from 0 to 127, all valid MIDI data bytes.
    doc.kit.SetKey(i % 25, static_cast<std::int16_t>(35 + i % 60));
    doc.currentPattern.store(static_cast<std::int16_t>(i % 3));
    ++i;
  }
  KVSTOPPLAY();
  EXPECT_GE(Ticks(kv::LoopbackOutputLog()), 10);
}

}  // namespace
