/*
 * Checks what happens when the grid, the tempo or the time base is changed. RelayoutLine works on
 * one line and two step counts, and RelayoutPatterns applies it to the patterns in use and stores
 * the new grid. The tempo and time base tests feed in typed text, scroll codes and list rows, and
 * check both the accepted values and those that must leave the old one. A grid change marks the
 * document as modified; the tempo and time base changes tested here do not.
 */
#include "pattern/relayout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kv {
namespace {

using Hits = std::map<int, int>;  // step -> loudness

struct Grid {
  int divisions;
  int beats;
};

// Turns the short step-to-loudness form into a full line, with 0 at the steps not named. HitsOf
// goes the other way and leaves out the zeros, so results can be compared as maps.
std::array<std::uint8_t, kMaxSteps> LineOf(const Hits& hits) {
  std::array<std::uint8_t, kMaxSteps> line{};
  for (const auto& [step, v] : hits) line[static_cast<std::size_t>(step)] = static_cast<std::uint8_t>(v);
  return line;
}

Hits HitsOf(const std::array<std::uint8_t, kMaxSteps>& line) {
  Hits hits;
  for (int s = 0; s < kMaxSteps; ++s)
    if (line[static_cast<std::size_t>(s)] != 0) hits[s] = line[static_cast<std::size_t>(s)];
  return hits;
}

// The hit at old step k lands at k x D' x B' / (D x B), truncated; the later old step wins where
// two meet; past step 63 it is dropped.
TEST(RelayoutLine, MovesEachHitToItsPlaceInTimeOnTheNewGrid) {
  struct Case {
    Grid from;
    Grid to;
    Hits before;
    Hits after;
  };
  // From 64 to 32 steps, old steps 10 and 11 both land on 5, and the hit from 11 stays whatever
  // order they are written in. From 16 to 12 steps, 15 goes to 11.25 and is cut to 11. From 6 to
  // 64 steps, 5 goes to 53, while 6 would land on 64 and is dropped.
  const Case cases[] = {
      {{8, 4}, {16, 4}, {{5, 40}, {31, 50}}, {{10, 40}, {62, 50}}},
      {{16, 4}, {8, 4}, {{10, 30}, {11, 90}}, {{5, 90}}},
      {{16, 4}, {8, 4}, {{11, 90}, {10, 30}, {63, 1}}, {{5, 90}, {31, 1}}},
      {{4, 4}, {4, 3}, {{15, 60}, {1, 70}}, {{11, 60}, {0, 70}}},
      {{8, 4}, {8, 4}, {{0, 1}, {17, 2}, {63, 3}}, {{0, 1}, {17, 2}, {63, 3}}},
      {{16, 4}, {2, 3}, {{63, 5}, {0, 1}, {10, 2}, {11, 3}}, {{5, 5}, {0, 2}, {1, 3}}},
      // Hits past the old grid move too; those that land beyond step 63 are gone.
      {{2, 3}, {16, 4}, {{5, 7}, {6, 8}, {10, 9}}, {{53, 7}}},
      {{3, 3}, {16, 4}, {{8, 1}, {4, 2}}, {{56, 1}, {28, 2}}},
      {{12, 3}, {5, 4}, {{35, 9}, {18, 4}}, {{19, 9}, {10, 4}}},
  };
  for (const auto& c : cases) {
    const auto result = RelayoutLine(LineOf(c.before), c.from.divisions * c.from.beats, c.to.divisions * c.to.beats);
    EXPECT_EQ(HitsOf(result), c.after) << c.from.divisions << "x" << c.from.beats << " to " << c.to.divisions << "x"
                                       << c.to.beats;
  }
}

TEST(RelayoutLine, EightToSixteenLeavesNothingOnAnOddStep) {
  std::array<std::uint8_t, kMaxSteps> line{};
  // Loudness s + 1 tells the steps apart. Old step s moves to 2s, so an even step of the result
  // holds half its index plus one, and odd steps stay empty.
  for (int s = 0; s < 32; ++s) line[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(s + 1);
  const auto result = RelayoutLine(line, 32, 64);
  for (int s = 0; s < kMaxSteps; ++s) EXPECT_EQ(result[static_cast<std::size_t>(s)], s % 2 ? 0 : s / 2 + 1) << s;
}

class RelayoutPatternsTest : public ::testing::Test {
 protected:
  // The grid is not set here. The tests rely on a new Document starting with 8 divisions and 4
  // beats.
  void SetUp() override {
    doc = std::make_unique<Document>();
    doc->patternCount = 2;
    doc->nextPatternNumber = 3;
    doc->store.Set(0, 0, 5, 40);
    doc->store.Set(1, 24, 31, 50);
    // A slot outside the patterns in use is left alone even if something lies there.
    doc->store.Set(2, 3, 5, 77);
  }
  std::unique_ptr<Document> doc;
};

TEST_F(RelayoutPatternsTest, ReLaysThePatternsInUseAndStoresTheNewGrid) {
  // The measure goes from 32 to 64 steps, so step 5 moves to 10 and step 31 to 62, and the old
  // places must be empty.
  ASSERT_TRUE(RelayoutPatterns(*doc, 16, 4));
  EXPECT_EQ(doc->store.Get(0, 0, 10), 40);
  EXPECT_EQ(doc->store.Get(0, 0, 5), 0);
  EXPECT_EQ(doc->store.Get(1, 24, 62), 50);
  EXPECT_EQ(doc->store.Get(1, 24, 31), 0);
  // Slot 2 lies above the two patterns in use and is not laid out again, so its hit stays at step
  // 5.
  EXPECT_EQ(doc->store.Get(2, 3, 5), 77);
  EXPECT_EQ(doc->divisionsPerBeat, 16);
  EXPECT_EQ(doc->beatsPerMeasure, 4);
  EXPECT_TRUE(doc->modified);
  // Back again: the hits return to where they were.
  ASSERT_TRUE(RelayoutPatterns(*doc, 8, 4));
  EXPECT_EQ(doc->store.Get(0, 0, 5), 40);
  EXPECT_EQ(doc->store.Get(1, 24, 31), 50);
}

TEST_F(RelayoutPatternsTest, TheSameGridChangesNoHitAndStillMarksModified) {
  ASSERT_TRUE(RelayoutPatterns(*doc, 8, 4));
  EXPECT_EQ(doc->store.Get(0, 0, 5), 40);
  EXPECT_EQ(doc->store.Get(1, 24, 31), 50);
  EXPECT_TRUE(doc->modified);
}

TEST_F(RelayoutPatternsTest, ValuesThatAreNotChoicesChangeNothing) {
  // One bad value is enough to refuse the pair: 8 x 2 and 8 x 5 fail although 8 is a choice, and 9
  // x 4 and 17 x 4 fail although 4 is one. The loop can share one document because a refusal must
  // change nothing.
  const std::pair<int, int> bad[] = {{0, 4}, {1, 4}, {9, 4}, {10, 3}, {17, 4}, {32, 4}, {8, 2}, {8, 5}, {-8, 4}};
  for (const auto& [divisions, beats] : bad) {
    EXPECT_FALSE(RelayoutPatterns(*doc, divisions, beats)) << divisions << "x" << beats;
    EXPECT_EQ(doc->divisionsPerBeat, 8);
    EXPECT_EQ(doc->beatsPerMeasure, 4);
    EXPECT_EQ(doc->store.Get(0, 0, 5), 40);
    EXPECT_FALSE(doc->modified);
  }
}

TEST_F(RelayoutPatternsTest, AGridWithoutStepsKeepsTheHitsInPlace) {
  // With 0 divisions the old measure has no steps, and scaling by it would divide by zero. The
  // hits stay where they are, and the new grid is stored all the same.
  doc->divisionsPerBeat = 0;
  ASSERT_TRUE(RelayoutPatterns(*doc, 4, 4));
  EXPECT_EQ(doc->store.Get(0, 0, 5), 40);
  EXPECT_EQ(doc->divisionsPerBeat, 4);
}

TEST(Tempo, ATypedTempoOutsideEightTo350ShowsMessageFiveAndKeepsTheOldOne) {
  struct Case {
    const char* text;
    int message;
    int tempo;
  };
  // The second value is the message, where 0 means accepted. Both limits, 8 and 350, are allowed,
  // and a leading blank does no harm. Each refused text leaves the starting tempo of 100.
  const Case cases[] = {{"8", 0, 8},   {"350", 0, 350}, {"120", 0, 120}, {" 99", 0, 99},
                        {"7", 5, 100}, {"351", 5, 100}, {"500", 5, 100}, {"0", 5, 100},
                        {"", 5, 100},  {"abc", 5, 100}, {"-20", 5, 100}};
  for (const auto& c : cases) {
    Document doc;
    EXPECT_EQ(ApplyTypedTempo(doc, c.text), c.message) << '"' << c.text << '"';
    EXPECT_EQ(doc.tempo, c.tempo) << '"' << c.text << '"';
    EXPECT_FALSE(doc.modified);
  }
}

TEST(Tempo, TheScrollBarStepsByOneWithinTheRangeAndFollowsTheThumb) {
  struct Case {
    int tempo;
    TempoScroll code;
    int thumb;
    int result;
  };
  // The arrows move by one and stop at 8 and 350. The thumb position counts for the two thumb
  // codes and is held within the range, so 900 gives 350. The page and end codes ignore the thumb
  // value of 50 and leave the tempo at 100.
  const Case cases[] = {
      {350, TempoScroll::LineRight, 0, 350},    {349, TempoScroll::LineRight, 0, 350},
      {8, TempoScroll::LineLeft, 0, 8},         {100, TempoScroll::LineLeft, 0, 99},
      {100, TempoScroll::ThumbTrack, 200, 200}, {100, TempoScroll::ThumbPosition, 8, 8},
      {100, TempoScroll::ThumbTrack, 900, 350}, {100, TempoScroll::PageLeft, 50, 100},
      {100, TempoScroll::PageRight, 50, 100},   {100, TempoScroll::EndScroll, 50, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TempoAfterScroll(c.tempo, c.code, c.thumb), c.result) << c.tempo << " code " << static_cast<int>(c.code);
}

TEST(TimeBase, TheListOpensOnOneHundredTwentyWhateverTheCurrentValue) {
  Document doc;
  doc.ticksPerBeat = 480;
  EXPECT_EQ(TimeBaseCaption(doc.ticksPerBeat), "Current Time Base: 480");
  // The start row does not follow the current value: with 480 set, confirming the list untouched
  // changes the time base to 120.
  ASSERT_TRUE(ApplyTimeBaseRow(doc, kTimeBaseStartRow));
  EXPECT_EQ(doc.ticksPerBeat, 120);
  EXPECT_FALSE(doc.modified);
}

TEST(TimeBase, EachRowGivesItsChoiceAndRowsOutsideTheListChangeNothing) {
  // The list has 15 rows, counted from 0, so row 15 below is the first one outside and is refused
  // just like -1.
  const int expected[] = {48, 72, 96, 120, 144, 168, 192, 240, 288, 336, 384, 480, 576, 672, 768};
  for (int row = 0; row < 15; ++row) EXPECT_EQ(TimeBaseForRow(row), expected[row]) << row;
  Document doc;
  doc.ticksPerBeat = 96;
  EXPECT_FALSE(ApplyTimeBaseRow(doc, 15));
  EXPECT_FALSE(ApplyTimeBaseRow(doc, -1));
  EXPECT_EQ(doc.ticksPerBeat, 96);
}

}  // namespace
}  // namespace kv
