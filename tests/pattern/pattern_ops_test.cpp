/*
 * Checks the operations that add, clone, blank, delete and edit patterns, on a Document in memory
 * without windows. A test typically fills slots with UsePatterns, picks one with SetCurrent, runs
 * an operation and then looks for the fingerprints to see what moved. Two ways of counting meet
 * here: slots and currentPattern start at 0, while song entries and clone sources are pattern
 * numbers that start at 1. Several tables call SetUp again for each row, because an operation
 * leaves its changes in the shared document.
 */
#include "pattern/pattern_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {
namespace {

// A document whose patterns in use each carry a fingerprint: a hit of loudness index + 1 on line
// index % 25 at step 63 and on line 24 at step index % 64, and the title "P<index>", so that a
// pattern can be recognised wherever it moves.
class PatternOpsTest : public ::testing::Test {
 protected:
  // Also called from inside the tests, where it replaces the document with a fresh one between
  // table rows.
  void SetUp() override { doc = std::make_unique<Document>(); }

  // Slots from count upward are not cleared. A smaller count on the same document leaves the old
  // hits and titles behind, so call SetUp first where those slots must be empty.
  void UsePatterns(int count) {
    for (int p = 0; p < count; ++p) {
      doc->store.Set(p, p % kLines, 63, static_cast<std::uint8_t>(p + 1));
      doc->store.Set(p, 24, p % kMaxSteps, static_cast<std::uint8_t>(p + 1));
      doc->SetTitle(p, "P" + std::to_string(p));
    }
    doc->patternCount = count;
    doc->nextPatternNumber = count + 1;
    // Each pattern is taken to have an open window; a test that needs another number sets it
    // afterwards.
    doc->openPatternWindows = count;
  }

  bool HasFingerprintOf(int slot, int original) const {
    if (doc->Title(slot) != "P" + std::to_string(original)) return false;
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) {
        std::uint8_t expected = 0;
        if ((line == original % kLines && step == 63) || (line == 24 && step == original % kMaxSteps))
          expected = static_cast<std::uint8_t>(original + 1);
        if (doc->store.Get(slot, line, step) != expected) return false;
      }
    return true;
  }

  // An emptied slot must lose its title as well as its hits, so both are tested.
  bool IsUnusedSlot(int slot) const { return !doc->store.PatternHasHits(slot) && doc->Title(slot) == kUntitled; }

  void SetCurrent(int index) { doc->currentPattern.store(static_cast<std::int16_t>(index)); }

  std::unique_ptr<Document> doc;
};

TEST(ReadFieldNumber, ReadsWholeDecimalNumbersFromTheFieldsFirstCharacters) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"12", 12},
      {" 7 ", 7},
      {"0", 0},
      {"-5", -5},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"3a", std::nullopt},
      {"1 2", std::nullopt},
      // The field holds three characters: what lies beyond them was never typed.
      {"1234", 123},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFieldNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(PatternOpsTest, NewPatternIsRefusedAtOneHundredPatternsBeforeTheResourceCheck) {
  struct Case {
    int patterns;
    int freePercent;
    int message;
  };
  // Message 0 means no refusal. With 100 patterns and 10 percent free both reasons apply, and 17
  // wins over 22. The resource limit lies between 39, which is refused, and 40, which is accepted.
  const Case cases[] = {{99, 100, 0}, {100, 100, 17}, {100, 10, 17}, {5, 39, 22}, {5, 40, 0}, {0, 100, 0}};
  for (const auto& c : cases) {
    UsePatterns(c.patterns);
    EXPECT_EQ(NewPatternRefusal(*doc, c.freePercent), c.message) << c.patterns << " patterns, " << c.freePercent;
  }
}

TEST_F(PatternOpsTest, NewPatternTakesTheFirstUnusedSlotAndMakesItCurrent) {
  UsePatterns(3);
  SetCurrent(0);
  // The result is the slot index. With three patterns in use, slots 0 to 2 are taken and the new
  // one is 3, while its number is 4.
  EXPECT_EQ(AddNewPattern(*doc), 3);
  EXPECT_EQ(doc->patternCount, 4);
  EXPECT_EQ(doc->nextPatternNumber, 5);
  EXPECT_EQ(doc->currentPattern.load(), 3);
  // Opening the window counts it, not the core.
  EXPECT_EQ(doc->openPatternWindows, 3);
}

TEST_F(PatternOpsTest, TheHundredthPatternIsAddedAndTheHundredAndFirstIsNot) {
  UsePatterns(99);
  EXPECT_EQ(AddNewPattern(*doc), 99);
  // The refused call must leave the counters as the accepted one set them: 100 patterns, with 101
  // as the next number.
  EXPECT_EQ(AddNewPattern(*doc), std::nullopt);
  EXPECT_EQ(doc->patternCount, 100);
  EXPECT_EQ(doc->nextPatternNumber, 101);
  EXPECT_EQ(CloneRefusal(*doc), 17);
}

TEST_F(PatternOpsTest, CloneSourceMustNameAPatternInUse) {
  UsePatterns(4);
  struct Case {
    const char* text;
    std::optional<int> source;
  };
  // The text is a pattern number and the result stays one, so "4" gives 4 and not index 3. With
  // four patterns in use, 0 and 5 are the nearest values refused.
  const Case cases[] = {{"1", 1},
                        {"4", 4},
                        {" 2", 2},
                        {"0", std::nullopt},
                        {"5", std::nullopt},
                        {"-1", std::nullopt},
                        {"x", std::nullopt},
                        {"", std::nullopt},
                        {"999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ReadCloneSource(*doc, c.text), c.source) << '"' << c.text << '"';
}

TEST_F(PatternOpsTest, CloneAtTwentyPatternsFillsSlotTwentyAndTheNextNewPatternShowsIt) {
  UsePatterns(20);
  SetCurrent(2);
  // The current index 2 is offered in the dialog as pattern number 3.
  EXPECT_EQ(CloneDialogStartNumber(*doc), 3);
  // Number 3 means slot 2 as the source. The copy goes to slot 20, the first one above the
  // patterns in use.
  ASSERT_TRUE(CloneIntoFreeSlot(*doc, 3));
  EXPECT_EQ(doc->Title(20), "Clone of pattern #3");
  doc->SetTitle(20, "P2");  // only to compare the hits with the fingerprint
  EXPECT_TRUE(HasFingerprintOf(20, 2));
  EXPECT_TRUE(HasFingerprintOf(2, 2));
  EXPECT_EQ(doc->patternCount, 20) << "the clone is counted in by New pattern";
  EXPECT_TRUE(doc->modified);
  // The clone did not move the counters, so New pattern takes the very slot that holds it. The
  // next number goes from 21 to 22.
  EXPECT_EQ(AddNewPattern(*doc), 20);
  EXPECT_EQ(doc->nextPatternNumber, 22);
}

TEST_F(PatternOpsTest, CloneTitleIsCutToNineteenCharacters) {
  UsePatterns(99);
  struct Case {
    int source;
    const char* title;
  };
  // "Clone of pattern #" is 18 characters long, which leaves room for one digit. Source 12
  // therefore ends in 1, and 99 ends in 9.
  const Case cases[] = {
      {3, "Clone of pattern #3"}, {9, "Clone of pattern #9"}, {12, "Clone of pattern #1"}, {99, "Clone of pattern #9"}};
  for (const auto& c : cases) {
    // A clone does not raise patternCount, which stays at 99, so each row writes over the clone in
    // slot 99.
    ASSERT_TRUE(CloneIntoFreeSlot(*doc, c.source));
    EXPECT_EQ(doc->Title(99), c.title);
  }
}

TEST_F(PatternOpsTest, CloneWithNoFreeSlotOrNoSuchSourceChangesNothing) {
  UsePatterns(100);
  EXPECT_FALSE(CloneIntoFreeSlot(*doc, 1));
  // A fresh document is needed here, since the 100 patterns above would leave slot 5 filled.
  SetUp();
  UsePatterns(5);
  // Sources are numbers from 1 to 5 here, so 0 and 6 are the first ones outside on either side.
  for (int source : {0, 6, -3, 1000}) EXPECT_FALSE(CloneIntoFreeSlot(*doc, source)) << source;
  EXPECT_TRUE(IsUnusedSlot(5));
  EXPECT_FALSE(doc->modified);
}

TEST_F(PatternOpsTest, BlankEmptiesTheCurrentPatternOnlyIncludingTheLastColumn) {
  UsePatterns(3);
  SetCurrent(1);
  BlankCurrentPattern(*doc);
  // The fingerprint of pattern 1 has a hit at step 63, so blanking that stopped one column early
  // would be noticed.
  EXPECT_FALSE(doc->store.PatternHasHits(1));
  // Blanking takes the hits and leaves the title.
  EXPECT_EQ(doc->Title(1), "P1");
  EXPECT_TRUE(HasFingerprintOf(0, 0));
  EXPECT_TRUE(HasFingerprintOf(2, 2));
  EXPECT_TRUE(doc->modified);
}

TEST_F(PatternOpsTest, DeleteQuestionNamesTheCurrentTitle) {
  UsePatterns(2);
  doc->SetTitle(1, "Groove");
  SetCurrent(1);
  EXPECT_EQ(DeleteQuestion(*doc), "Deleting Pattern <Groove>. Are you sure?");
}

// Deleting pattern `deleted` of `count`: the others keep their order one index lower, the top slot
// is emptied, and the deletion tells the windows where their patterns went.
TEST_F(PatternOpsTest, DeleteMovesTheLaterPatternsDownWithTheirTitles) {
  struct Case {
    int count;
    int deleted;
  };
  // The rows cover the first, a middle and the last pattern, the only pattern, and a full store
  // where no free slot lies above the top one.
  const Case cases[] = {{4, 1}, {4, 0}, {4, 3}, {1, 0}, {100, 50}, {100, 99}};
  for (const auto& c : cases) {
    SetUp();
    UsePatterns(c.count);
    SetCurrent(c.deleted);
    // The second argument says that the pattern has a window, which is why openPatternWindows must
    // drop by one below.
    const auto deletion = DeleteCurrentPattern(*doc, true);
    ASSERT_TRUE(deletion.has_value());
    // Holds the old indexes that survive, each at its new slot. Deleting 1 of 4 gives 0, 2, 3, so
    // old pattern 3 is looked for in slot 2.
    std::vector<int> expected;
    for (int p = 0; p < c.count; ++p)
      if (p != c.deleted) expected.push_back(p);
    for (int slot = 0; slot < static_cast<int>(expected.size()); ++slot)
      EXPECT_TRUE(HasFingerprintOf(slot, expected[static_cast<std::size_t>(slot)]))
          << "slot " << slot << " after deleting " << c.deleted << " of " << c.count;
    EXPECT_TRUE(IsUnusedSlot(c.count - 1));
    EXPECT_EQ(doc->patternCount, c.count - 1);
    EXPECT_EQ(doc->nextPatternNumber, c.count);
    EXPECT_EQ(doc->openPatternWindows, c.count - 1);
    // The current index is not moved by the deletion. It then names the pattern that slid down,
    // or, after deleting 3 of 4, the slot 3 that is no longer in use.
    EXPECT_EQ(doc->currentPattern.load(), c.deleted);
    EXPECT_TRUE(doc->modified);
    for (int old = 0; old < c.count; ++old) {
      const auto at = std::find(expected.begin(), expected.end(), old);
      // The deleted pattern has no new index and gives -1, which tells its window apart from those
      // that must be renumbered.
      EXPECT_EQ(deletion->NewIndexOf(old), old == c.deleted ? -1 : static_cast<int>(at - expected.begin()))
          << "window of old index " << old;
    }
  }
}

TEST_F(PatternOpsTest, TheSongFollowsItsPatternsWhenOneIsDeleted) {
  struct Case {
    int deletedNumber;
    std::vector<int> before;
    std::vector<int> after;
    bool changed;
  };
  // Entries are pattern numbers. Deleting number 2 removes each 2 and lowers the larger ones by
  // one, so 1 2 3 4 2 1 becomes 1 3 4 1 and then 1 2 3 1. When neither the deleted number nor a
  // larger one occurs, the song is reported as unchanged.
  const Case cases[] = {
      {2, {1, 2, 3, 4, 2, 1}, {1, 2, 3, 1}, true},
      {4, {4, 1, 4, 3}, {1, 3}, true},
      {1, {2, 3}, {1, 2}, true},
      {3, {1, 2, 1}, {1, 2, 1}, false},
      // Zeros keep their order: what lay beyond the song's end stays beyond it.
      {1, {1, 0, 3}, {0, 2}, true},
      {2, {}, {}, false},
  };
  for (const auto& c : cases) {
    SetUp();
    UsePatterns(4);
    for (std::size_t i = 0; i < c.before.size(); ++i) doc->songVector[i] = static_cast<std::uint8_t>(c.before[i]);
    SetCurrent(c.deletedNumber - 1);
    const auto deletion = DeleteCurrentPattern(*doc, true);
    ASSERT_TRUE(deletion.has_value());
    EXPECT_EQ(deletion->songChanged, c.changed) << "deleting " << c.deletedNumber;
    std::vector<int> song(doc->songVector.begin(), doc->songVector.end());
    std::vector<int> expected = c.after;
    // The whole song is compared, not just its start, because the places freed at the end must be
    // filled with zeros.
    expected.resize(kSongEntries, 0);
    EXPECT_EQ(song, expected) << "deleting " << c.deletedNumber;
  }
}

TEST_F(PatternOpsTest, DeletingTheOnlyPatternLeavesNoneAndNewPatternStartsAtOne) {
  UsePatterns(1);
  SetCurrent(0);
  ASSERT_TRUE(DeleteCurrentPattern(*doc, true));
  EXPECT_EQ(doc->patternCount, 0);
  EXPECT_EQ(doc->openPatternWindows, 0);
  EXPECT_EQ(AddNewPattern(*doc), 0);
  // The next number fell to 1 with the deletion and is 2 after the new pattern.
  EXPECT_EQ(doc->nextPatternNumber, 2);
  EXPECT_FALSE(doc->store.PatternHasHits(0));
}

TEST_F(PatternOpsTest, DeleteOfAPatternWithoutWindowKeepsTheWindowCount) {
  UsePatterns(3);
  doc->openPatternWindows = 1;
  SetCurrent(2);
  // With false the pattern has no window of its own, so the one window still open must stay
  // counted.
  ASSERT_TRUE(DeleteCurrentPattern(*doc, false));
  EXPECT_EQ(doc->openPatternWindows, 1);
}

TEST_F(PatternOpsTest, DeleteOfAnUnusedSlotIsRefused) {
  UsePatterns(3);
  // Index 3 is the first slot after the three patterns in use.
  SetCurrent(3);
  EXPECT_FALSE(DeleteCurrentPattern(*doc, true));
  EXPECT_EQ(doc->patternCount, 3);
  EXPECT_EQ(doc->openPatternWindows, 3);
  EXPECT_FALSE(doc->modified);
  // Slots 0 to 2 still hold their hits from above. The refusal must therefore rest on patternCount
  // and not on whether the slot is empty.
  UsePatterns(0);
  SetCurrent(0);
  EXPECT_FALSE(DeleteCurrentPattern(*doc, true));
  EXPECT_EQ(doc->patternCount, 0);
}

TEST_F(PatternOpsTest, ClearBeatOnStepFiveEmptiesThatColumnInAllLinesAndNothingElse) {
  UsePatterns(2);
  // Both patterns are filled completely, so any cell cleared by mistake shows up, in the other
  // pattern too.
  for (int p = 0; p < 2; ++p)
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) doc->store.Set(p, line, step, 90);
  SetCurrent(1);
  ASSERT_TRUE(ClearBeatAt(*doc, 5));
  for (int p = 0; p < 2; ++p)
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step)
        EXPECT_EQ(doc->store.Get(p, line, step), p == 1 && step == 5 ? 0 : 90) << p << "/" << line << "/" << step;
  // Steps run from 0 to 63, so 64 and -1 are the first values outside and must be refused.
  EXPECT_FALSE(ClearBeatAt(*doc, 64));
  EXPECT_FALSE(ClearBeatAt(*doc, -1));
}

TEST_F(PatternOpsTest, ClearLineEmptiesAllSixtyFourStepsOfThatLineOnly) {
  UsePatterns(1);
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < kMaxSteps; ++step) doc->store.Set(0, line, step, 30);
  SetCurrent(0);
  ASSERT_TRUE(ClearLineAt(*doc, 24));
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < kMaxSteps; ++step)
      EXPECT_EQ(doc->store.Get(0, line, step), line == 24 ? 0 : 30) << line << "/" << step;
  EXPECT_FALSE(ClearLineAt(*doc, 25));
}

TEST_F(PatternOpsTest, AGridClickServesOneWaitingOperationInTheirOrder) {
  struct Case {
    PendingClickOps before;
    GridClickAction action;
    PendingClickOps after;
  };
  // A click serves one waiting operation and resets its flag alone: Clear beat first, then Clear a
  // line, then auto fill. With all three waiting, the first click clears the beat and leaves the
  // other two for later clicks. With none waiting the answer is ToggleHit.
  const Case cases[] = {
      {{false, false, false}, GridClickAction::ToggleHit, {false, false, false}},
      {{true, true, true}, GridClickAction::ClearBeat, {false, true, true}},
      {{false, true, true}, GridClickAction::ClearLine, {false, false, true}},
      {{false, false, true}, GridClickAction::AutoFill, {false, false, false}},
      {{true, false, true}, GridClickAction::ClearBeat, {false, false, true}},
  };
  for (const auto& c : cases) {
    SetUp();
    UsePatterns(1);
    SetCurrent(0);
    doc->store.Set(0, 3, 7, 60);
    doc->store.Set(0, 4, 9, 60);
    PendingClickOps pending = c.before;
    EXPECT_EQ(ServeGridClick(*doc, pending, 3, 9), c.action);
    EXPECT_EQ(pending.clearBeat, c.after.clearBeat);
    EXPECT_EQ(pending.clearLine, c.after.clearLine);
    EXPECT_EQ(pending.autoFill, c.after.autoFill);
    // Clear beat takes the clicked column (step 9), Clear a line the clicked line (3).
    EXPECT_EQ(doc->store.Get(0, 4, 9), c.action == GridClickAction::ClearBeat ? 0 : 60);
    // For ToggleHit and AutoFill both hits stay, since those actions are returned to the caller
    // and these cells are not touched.
    EXPECT_EQ(doc->store.Get(0, 3, 7), c.action == GridClickAction::ClearLine ? 0 : 60);
  }
}

TEST_F(PatternOpsTest, CopyKeepsTheSourceMoveEmptiesItAndMoveOntoItselfKeepsTheLine) {
  enum class Op { Copy, Move };
  struct Case {
    Op op;
    int from;
    int to;
    bool fromKept;
  };
  const Case cases[] = {{Op::Copy, 4, 9, true},
                        {Op::Move, 4, 9, false},
                        {Op::Move, 4, 4, true},
                        {Op::Copy, 4, 4, true},
                        {Op::Move, 24, 0, false}};
  for (const auto& c : cases) {
    SetUp();
    UsePatterns(2);
    SetCurrent(1);
    std::array<std::uint8_t, kMaxSteps> source{};
    for (int step = 0; step < kMaxSteps; ++step) {
      // Every third step has a hit, from 1 at step 0 to 64 at step 63. The gaps between them show
      // whether empty steps are copied as well.
      source[step] = step % 3 == 0 ? static_cast<std::uint8_t>(step + 1) : 0;
      doc->store.Set(1, c.from, step, source[step]);
      // The target's own hits are replaced, also where the source is empty.
      if (c.to != c.from) doc->store.Set(1, c.to, step, 127);
    }
    ASSERT_TRUE(c.op == Op::Copy ? CopyLine(*doc, c.from, c.to) : MoveLine(*doc, c.from, c.to));
    for (int step = 0; step < kMaxSteps; ++step) {
      EXPECT_EQ(doc->store.Get(1, c.to, step), source[step]) << "to, step " << step;
      if (c.from != c.to) {
        EXPECT_EQ(doc->store.Get(1, c.from, step), c.fromKept ? source[step] : 0);
      }
    }
    EXPECT_TRUE(HasFingerprintOf(0, 0)) << "another pattern changed";
    // This holds for the rows with equal lines too: a copy or move that changes no hit still marks
    // the document.
    EXPECT_TRUE(doc->modified);
  }
}

TEST_F(PatternOpsTest, CopyOrMoveWithALineOutsideTheKitIsRefused) {
  UsePatterns(1);
  SetCurrent(0);
  // The pairs have a bad source, a bad target, and two equal lines outside the kit. The last one
  // shows that the range is checked even when source and target are the same.
  for (const auto& [from, to] : {std::pair{-1, 3}, std::pair{3, 25}, std::pair{25, 25}}) {
    EXPECT_FALSE(CopyLine(*doc, from, to));
    EXPECT_FALSE(MoveLine(*doc, from, to));
  }
  EXPECT_TRUE(HasFingerprintOf(0, 0));
  EXPECT_FALSE(doc->modified);
}

}  // namespace
}  // namespace kv
