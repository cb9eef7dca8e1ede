/*
 * Checks the random fill of one line of the current pattern, from the number of hits asked for up
 * to the values read from the dialog. The tests build a small Document, run the fill with a seeded
 * AutoFillRandom and then scan the stored steps. Since the places are random, they check counts,
 * loudness and untouched cells instead of exact steps. Exact sets of steps are compared just
 * between runs, to show what the seed and the generator's state do.
 */
#include "pattern/auto_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace kv {
namespace {

// The current pattern is index 1 of three, so it has a neighbour on both sides into which a wrong
// offset would write.
std::unique_ptr<Document> DocumentWithGrid(int divisions, int beats) {
  auto doc = std::make_unique<Document>();
  doc->divisionsPerBeat = static_cast<std::int16_t>(divisions);
  doc->beatsPerMeasure = static_cast<std::int16_t>(beats);
  doc->patternCount = 3;
  doc->nextPatternNumber = 4;
  doc->currentPattern.store(1);
  return doc;
}

TEST(AutoFillHitsAsked, IsTheFeelShareOfTheMeasureTruncated) {
  struct Case {
    int feel;
    int steps;
    int hits;
  };
  // 33% of 24 is 7.92 and gives 7, and 1% of 64 is 0.64 and gives 0. A negative feel gives 0, but
  // there is no upper limit here: 150% of 64 asks for 96, and AutoFillLine is what limits the hits
  // to the empty steps.
  const Case cases[] = {{50, 32, 16}, {100, 32, 32}, {0, 32, 0}, {33, 24, 7}, {-20, 32, 0}, {150, 64, 96}, {1, 64, 0}};
  for (const auto& c : cases) EXPECT_EQ(AutoFillHitsAsked(c.feel, c.steps), c.hits) << c.feel << "% of " << c.steps;
}

TEST(AutoFillRadios, MapTheFourLoudnessButtons) {
  // Both directions are checked from one table. In the last row the button id and the loudness are
  // the same number, 127.
  const std::pair<int, int> rows[] = {{130, 30}, {160, 60}, {190, 90}, {127, 127}};
  for (const auto& [id, loudness] : rows) {
    EXPECT_EQ(LoudnessForRadio(id), loudness);
    EXPECT_EQ(RadioForLoudness(loudness), id);
  }
  // A button id or loudness outside the table gives no value instead of a nearest match.
  EXPECT_EQ(LoudnessForRadio(1), std::nullopt);
  EXPECT_EQ(RadioForLoudness(100), std::nullopt);
}

// Each case: the grid, the steps already filled on the line, the feel. The line ends with every
// old hit as it was, min(asked, empty) new hits of the chosen loudness inside the grid, and
// nothing anywhere else.
TEST(AutoFillLine, PlacesTheAskedHitsOnEmptyStepsAndKeepsEveryExistingHit) {
  struct Case {
    int divisions;
    int beats;
    std::vector<int> filled;
    int feel;
    int placed;
  };
  std::vector<int> allOf32;
  for (int s = 0; s < 32; ++s) allOf32.push_back(s);
  // With steps 4 and 8 filled, a feel of 999 asks for 319 hits and gets the 30 empty steps. A 3 x
  // 3 grid has 9 steps, so 50% asks for 4.5 and places 4. In the 2 x 3 grid five of six steps are
  // taken, which leaves room for 1.
  const Case cases[] = {
      {8, 4, {}, 50, 16},   {8, 4, {0, 1, 2, 3, 31}, 50, 16}, {8, 4, allOf32, 100, 0},
      {8, 4, {}, 100, 32},  {8, 4, {4, 8}, 999, 30},  // more than the line holds: what is empty is filled
      {16, 4, {}, 100, 64},                           // the last column too
      {3, 3, {}, 50, 4},    {2, 3, {0, 1, 2, 3, 4}, 100, 1},  {8, 4, {}, 0, 0},
  };
  // The expected counts must hold whatever the seed, so each case runs with three of them.
  for (std::uint32_t seed : {1u, 7u, 12345u}) {
    for (const auto& c : cases) {
      auto doc = DocumentWithGrid(c.divisions, c.beats);
      const int line = 6;
      for (int s : c.filled) doc->store.Set(1, line, s, 30);
      // Hits beyond the grid and on other lines and patterns must stay as they are.
      doc->store.Set(1, line, 63, c.divisions * c.beats == 64 ? 0 : 60);
      // These two hits, on the next line and in the pattern before, are the ones the count of 2
      // below allows for.
      doc->store.Set(1, line + 1, 0, 127);
      doc->store.Set(0, line, 0, 127);
      AutoFillRandom random(seed);
      EXPECT_EQ(AutoFillLine(*doc, line, c.feel, 90, random), c.placed) << c.divisions << "x" << c.beats;

      const int steps = c.divisions * c.beats;
      int newHits = 0;
      for (int s = 0; s < kMaxSteps; ++s) {
        const auto v = doc->store.Get(1, line, s);
        const bool wasFilled = std::find(c.filled.begin(), c.filled.end(), s) != c.filled.end();
        // Old hits are tested first, because they too are nonzero and would otherwise be counted
        // as new ones.
        if (wasFilled) {
          EXPECT_EQ(v, 30) << "existing hit at " << s << " changed";
        } else if (s >= steps) {
          // Step 63 holds the marker 60 when the grid is shorter than 64 steps. With a 64-step
          // grid it is part of the grid, so the marker is left out and this branch is not reached.
          EXPECT_EQ(v, s == 63 ? 60 : 0) << "outside the grid at " << s;
        } else if (v != 0) {
          EXPECT_EQ(v, 90);
          ++newHits;
        }
      }
      EXPECT_EQ(newHits, c.placed);
      EXPECT_EQ(doc->store.Get(1, line + 1, 0), 127);
      EXPECT_EQ(doc->store.Get(0, line, 0), 127);
      int otherHits = 0;
      for (int p = 0; p < kMaxPatterns; ++p)
        for (int l = 0; l < kLines; ++l)
          for (int s = 0; s < kMaxSteps; ++s)
            if (!(p == 1 && l == line) && doc->store.Get(p, l, s) != 0) ++otherHits;
      EXPECT_EQ(otherHits, 2) << "a hit landed outside the chosen line";
      // A fill that places nothing, through a full line or a feel of 0, must not mark the document
      // as modified.
      EXPECT_EQ(doc->modified, c.placed > 0);
    }
  }
}

TEST(AutoFillLine, TheSameSeedGivesTheSameHitsAndAnotherSeedOthers) {
  // Each call builds its own document and generator, so the seed is the one thing that differs
  // between calls. 25% of 64 steps gives 16 hits.
  auto PlacedWith = [](std::uint32_t seed) {
    auto doc = DocumentWithGrid(16, 4);
    AutoFillRandom random(seed);
    AutoFillLine(*doc, 0, 25, 127, random);
    std::set<int> steps;
    for (int s = 0; s < kMaxSteps; ++s)
      if (doc->store.Get(1, 0, s) != 0) steps.insert(s);
    return steps;
  };
  EXPECT_EQ(PlacedWith(99), PlacedWith(99));
  EXPECT_NE(PlacedWith(99), PlacedWith(100));
}

TEST(AutoFillLine, SuccessiveFillsFromOneGeneratorDiffer) {
  // One generator for the run: a second fill right after the first does not repeat it.
  AutoFillRandom random(2024);
  std::set<int> first, second;
  // The document is new in each pass while the generator carries on. A difference between the two
  // sets can therefore come only from the generator's advanced state.
  for (auto* steps : {&first, &second}) {
    auto doc = DocumentWithGrid(16, 4);
    AutoFillLine(*doc, 0, 25, 127, random);
    for (int s = 0; s < kMaxSteps; ++s)
      if (doc->store.Get(1, 0, s) != 0) steps->insert(s);
  }
  EXPECT_EQ(first.size(), 16u);
  EXPECT_NE(first, second);
}

TEST(AutoFillLine, RefusesALineOrLoudnessOutsideTheirRange) {
  auto doc = DocumentWithGrid(8, 4);
  AutoFillRandom random(3);
  // Lines run from 0 to 24 and loudness from 1 to 127. Each call breaks one limit by a single step
  // and asks for 100%, so a missed check would show as hits.
  EXPECT_EQ(AutoFillLine(*doc, 25, 100, 90, random), 0);
  EXPECT_EQ(AutoFillLine(*doc, -1, 100, 90, random), 0);
  EXPECT_EQ(AutoFillLine(*doc, 0, 100, 0, random), 0);
  EXPECT_EQ(AutoFillLine(*doc, 0, 100, 128, random), 0);
  EXPECT_FALSE(doc->store.PatternHasHits(1));
  EXPECT_FALSE(doc->modified);
}

TEST(AutoFillFromDialog, ReadsTheFeelFieldAndTheCheckedLoudness) {
  struct Case {
    const char* feel;
    int radio;
    int placed;
    std::uint8_t loudness;
  };
  // The grid has 32 steps, so 50 gives 16 hits and 25 gives 8. Text that is empty or no number
  // places nothing, and so does radio id 555, which belongs to no loudness, even with a feel of
  // 50.
  const Case cases[] = {{"50", 190, 16, 90}, {"25", 130, 8, 30}, {"", 127, 0, 0},
                        {"abc", 127, 0, 0},  {"0", 160, 0, 0},   {"50", 555, 0, 0}};
  for (const auto& c : cases) {
    auto doc = DocumentWithGrid(8, 4);
    AutoFillRandom random(11);
    EXPECT_EQ(AutoFillFromDialog(*doc, 2, c.feel, c.radio, random), c.placed) << '"' << c.feel << '"';
    for (int s = 0; s < kMaxSteps; ++s) {
      const auto v = doc->store.Get(1, 2, s);
      // The rows that place nothing have loudness 0, so a stray hit in one of them fails the
      // comparison here.
      if (v != 0) {
        EXPECT_EQ(v, c.loudness);
      }
    }
  }
}

}  // namespace
}  // namespace kv
