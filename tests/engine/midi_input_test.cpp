// The input callback: which messages are kept, echoed and posted, and the step they are stamped with.
#include <gtest/gtest.h>

#include "engine/midi_input.h"
#include "tests/engine/engine_test_support.h"

namespace {

using kv::MidiMessage;
using kvtest::EngineRig;
using kvtest::MakeLong;

// Hands packed MIDI messages straight to ReceiveInput, with no device or thread of its own, and
// reads the results from the EngineRig's recorded posts and output. The parameterized test covers
// which messages pass, and two single tests cover other message kinds and a closed input. The last
// two run some ticks on the rig first, then vary the time passed in to see which step a note is
// stamped with.
std::uint32_t Packed(int status, int key, int velocity) {
  return MidiMessage::Short(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(key),
                            static_cast<std::uint8_t>(velocity))
      .Packed();
}

// One incoming message, the thru switch and the two outcomes expected. They are separate because
// an accepted note is posted even with thru off, but then not echoed.
struct InputCase {
  const char* what;
  int status, key, velocity;
  bool thru;
  bool posted;
  bool echoed;
};

class InputFilter : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputFilter, KeepsOnlyNoteOnsOfTheEnginesChannel) {
  const InputCase c = GetParam();
  EngineRig rig;  // channel 10
  rig.state.midiThru.store(c.thru ? 1 : 0);
  kv::ReceiveInput(rig.state, kv::MIM_DATA, Packed(c.status, c.key, c.velocity), 0);
  // ASSERT rather than EXPECT, as the lines below index the first post; the same holds for the
  // output.
  ASSERT_EQ(rig.poster.posted.size(), c.posted ? 1u : 0u);
  if (c.posted) {
    EXPECT_EQ(rig.poster.posted[0].message, kv::WMU_RECORD_NOTE);
    EXPECT_EQ(rig.poster.posted[0].lParam, MakeLong(c.key, c.velocity));
  }
  ASSERT_EQ(rig.output.sent.size(), c.echoed ? 1u : 0u);
  if (c.echoed) {
    EXPECT_EQ(rig.output.sent[0].message,
              MidiMessage::Short(0x99, static_cast<std::uint8_t>(c.key), static_cast<std::uint8_t>(c.velocity)));
  }
}

// The rejected messages run with thru on, so they show that the filter governs the echo as well as
// the post. The name of each case becomes part of a test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, InputFilter,
                         ::testing::Values(InputCase{"note_on_channel_10", 0x99, 36, 100, false, true, false},
                                           InputCase{"note_on_channel_10_thru", 0x99, 36, 100, true, true, true},
                                           InputCase{"velocity_0_is_passed_on", 0x99, 40, 0, true, true, true},
                                           InputCase{"note_on_channel_9", 0x98, 36, 100, true, false, false},
                                           InputCase{"note_off_channel_10", 0x89, 36, 64, true, false, false},
                                           InputCase{"control_change_channel_10", 0xB9, 7, 100, true, false, false},
                                           InputCase{"clock", 0xF8, 0, 0, true, false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(MidiInput, OnlyShortMessagesAreHandled) {
  EngineRig rig;
  constexpr std::uint32_t kLongData = 964;
  // The same payload is accepted under MIM_DATA, so only the message kind can be the reason it is
  // dropped.
  kv::ReceiveInput(rig.state, kLongData, Packed(0x99, 36, 100), 0);
  EXPECT_TRUE(rig.poster.posted.empty());
}

TEST(MidiInput, NothingIsPostedOnceTheInputIsClosed) {
  EngineRig rig;
  rig.state.inputOpen.store(0);
  // Thru is on so that an echo would show up if the closed input let the note through.
  rig.state.midiThru.store(1);
  kv::ReceiveInput(rig.state, kv::MIM_DATA, Packed(0x99, 36, 100), 0);
  EXPECT_TRUE(rig.poster.posted.empty());
  EXPECT_TRUE(rig.output.sent.empty());
}

TEST(MidiInput, ANoteIsStampedWithTheStepOfTheMostRecentTick) {
  EngineRig rig;
  auto stampAt = [&](std::int64_t nowNs) {
    // Cleared for each call, so that at(0) is the post of this note and not of an earlier one.
    rig.poster.posted.clear();
    kv::ReceiveInput(rig.state, kv::MIM_DATA, Packed(0x99, 36, 100), nowNs);
    return rig.poster.posted.at(0).wParam;
  };
  EXPECT_EQ(stampAt(0), 0u) << "before the first tick";
  rig.Run(6, false);  // columns 0..5, tick k due at (k + 1) ms
  // The tick of column 5 was due at 6 ms and column 6 would be due at 7 ms, so 6.5 ms still
  // belongs to column 5.
  EXPECT_EQ(stampAt(6'500'000), 5u) << "after the tick of step 5, before the tick of step 6";
}

TEST(MidiInput, ATickSentAheadOfItsTimeStampsOnlyOnceItIsDue) {
  EngineRig rig;
  rig.Run(3, false);  // columns 0, 1, 2; column 2 due at 3 ms
  // All three ticks have already run, yet one nanosecond before 3 ms the stamp is still column 1;
  // at the due time itself it becomes 2.
  EXPECT_EQ(kv::StampColumn(rig.state, 2'999'999), 1);
  EXPECT_EQ(kv::StampColumn(rig.state, 3'000'000), 2);
}

}  // namespace
