/*
 * Checks that purging closes the gaps left by empty patterns and renumbers the song to match. Each
 * case fills a Document, takes a copy of every slot's bytes and title, purges, and then compares
 * each kept slot with the copy from its old index. An empty pattern that the song plays counts as
 * kept. The slots above the kept ones must end up without hits and with the default title.
 */
#include "pattern/purge.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// The two index lists count from 0, while the song lists hold pattern numbers from 1. An index in
// kept but not in withHits is an empty pattern that the song saves from the purge.
struct PurgeCase {
  const char* name;
  int patternCount;
  std::vector<int> withHits;  // old indexes holding hits
  std::vector<std::uint8_t> song;
  std::vector<int> kept;  // old indexes in their new order
  std::vector<std::uint8_t> songAfter;
};

// Pattern p carries one hit of loudness p + 1 (at a place of its own, the last step for p = 0)
// and the title "P<p>", so a pattern can be recognised wherever it moves.
void Mark(Document& doc, int p) {
  doc.store.Set(p, p % kLines, kMaxSteps - 1 - p % kMaxSteps, static_cast<std::uint8_t>(p + 1));
  doc.SetTitle(p, "P" + std::to_string(p));
}

std::vector<std::uint8_t> BytesOf(const Document& doc, int p) {
  std::vector<std::uint8_t> bytes;
  // Taking the slot's raw bytes lets a move be checked in full, without knowing where Mark put the
  // hit.
  for (std::size_t i = 0; i < kPatternBytes; ++i) bytes.push_back(doc.store.ByteAt(PatternStore::Offset(p, 0, 0) + i));
  return bytes;
}

class PurgeTest : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(PurgeTest, SqueezesOutEmptyPatternsKeepingTheOrder) {
  const auto& c = GetParam();
  Document doc;
  doc.patternCount = c.patternCount;
  doc.nextPatternNumber = c.patternCount + 1;
  // Starting on the last pattern makes the later check for 0 mean something, wherever more than
  // one pattern is in use.
  doc.currentPattern = static_cast<std::int16_t>(c.patternCount > 0 ? c.patternCount - 1 : 0);
  for (const int p : c.withHits) Mark(doc, p);
  // Empty patterns get a title of their own, so that a title left behind in a cleared slot is
  // noticed.
  for (int p = 0; p < c.patternCount; ++p)
    if (doc.Title(p) == kUntitled) doc.SetTitle(p, "Empty " + std::to_string(p));
  std::copy(c.song.begin(), c.song.end(), doc.songVector.begin());

  std::vector<std::vector<std::uint8_t>> oldBytes;
  std::vector<std::string> oldTitles;
  // The copies must be taken before the purge, which overwrites the slots in place.
  for (int p = 0; p < kMaxPatterns; ++p) {
    oldBytes.push_back(BytesOf(doc, p));
    oldTitles.push_back(doc.Title(p));
  }

  const int count = PurgePatterns(doc);

  const int expected = static_cast<int>(c.kept.size());
  EXPECT_EQ(count, expected);
  EXPECT_EQ(doc.patternCount, expected);
  EXPECT_EQ(doc.nextPatternNumber, expected + 1);
  EXPECT_EQ(doc.currentPattern.load(), 0);
  // The document is marked as modified even when there was nothing to purge.
  EXPECT_TRUE(doc.modified);
  for (int i = 0; i < expected; ++i) {
    EXPECT_EQ(BytesOf(doc, i), oldBytes[static_cast<std::size_t>(c.kept[static_cast<std::size_t>(i)])])
        << "pattern " << i;
    EXPECT_EQ(doc.Title(i), oldTitles[static_cast<std::size_t>(c.kept[static_cast<std::size_t>(i)])])
        << "pattern " << i;
  }
  for (int p = expected; p < kMaxPatterns; ++p) {
    EXPECT_FALSE(doc.store.PatternHasHits(p)) << "slot " << p;
    EXPECT_EQ(doc.Title(p), kUntitled) << "slot " << p;
  }
  std::vector<std::uint8_t> songAfter(doc.songVector.begin(),
                                      doc.songVector.begin() + static_cast<std::ptrdiff_t>(c.songAfter.size()));
  EXPECT_EQ(songAfter, c.songAfter);
  // The entry right after the expected ones must be 0, or the song would run on with old numbers.
  EXPECT_EQ(doc.songVector[c.songAfter.size()], 0);
}

// In SongFollowsItsPatterns index 1 goes away, so numbers 3 and 4 become 2 and 3 while 1 stays. In
// FullStore the patterns 0, 50 and 99 move to slots 0, 1 and 2, which turns the song 100, 51 into
// 3, 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeTest,
    ::testing::Values(PurgeCase{"FirstAndThirdStayInOrder", 3, {0, 2}, {}, {0, 2}, {}},
                      PurgeCase{"AllEmptyLeavesNone", 4, {}, {}, {}, {}},
                      PurgeCase{"NothingToPurge", 3, {0, 1, 2}, {}, {0, 1, 2}, {}},
                      PurgeCase{"EmptyTop", 3, {0}, {}, {0}, {}}, PurgeCase{"EmptyBottom", 3, {2}, {}, {2}, {}},
                      PurgeCase{"SeveralGaps", 8, {1, 4, 5, 7}, {}, {1, 4, 5, 7}, {}},
                      PurgeCase{"NoPatternInUse", 0, {}, {}, {}, {}},
                      // Pattern 1's only hit is in the last step (63) of the grid.
                      PurgeCase{"HitInTheLastColumnCounts", 2, {0}, {}, {0}, {}},
                      PurgeCase{"SongFollowsItsPatterns", 4, {0, 2, 3}, {3, 4, 1, 3}, {0, 2, 3}, {2, 3, 1, 2}},
                      PurgeCase{"EmptyPatternInTheSongIsKept", 3, {0}, {1, 2, 1}, {0, 1}, {1, 2, 1}},
                      PurgeCase{"FullStore", 100, {0, 50, 99}, {100, 51}, {0, 50, 99}, {3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
