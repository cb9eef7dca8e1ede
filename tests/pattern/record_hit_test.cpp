#include "pattern/record_hit.h"

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

// Pattern 3 being recorded with a kit where line 0 plays key 36, line 5 key 38 and line 24 key 97;
// every other line has key 0, which no note reaches.
class RecordHitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<Document>();
    doc->divisionsPerBeat = 4;
    doc->beatsPerMeasure = 4;
    doc->patternCount = 5;
    doc->nextPatternNumber = 6;
    doc->kit.SetKey(0, 36);
    doc->kit.SetKey(5, 38);
    doc->kit.SetKey(24, 97);
    RebuildKeyMap(*doc);
    doc->currentPattern.store(3);
  }
  std::unique_ptr<Document> doc;
};

TEST_F(RecordHitTest, ANoteLandsOnItsLineAtTheStampedStepWithItsVelocity) {
  struct Case {
    int key;
    int step;
    int velocity;
    int line;  // -1: nothing written
    bool unknown;
  };
  const Case cases[] = {
      {36, 5, 70, 0, false}, {36, 5, 100, 0, false},  {38, 15, 1, 5, false},   {97, 63, 127, 24, false},
      {20, 5, 70, -1, true}, {100, 5, 70, -1, true},  {50, 5, 70, -1, true},   {35, 0, 90, -1, true},
      {36, 5, 0, -1, false}, {36, 64, 70, -1, false}, {36, -1, 70, -1, false}, {36, 5, 128, -1, false},
  };
  for (const auto& c : cases) {
    SetUp();
    doc->store.Set(3, 0, 5, 30);  // a hit that a new note on the same step replaces
    const RecordedHit hit = RecordNote(*doc, c.key, c.step, c.velocity);
    EXPECT_EQ(hit.written, c.line >= 0) << "key " << c.key << " step " << c.step << " velocity " << c.velocity;
    EXPECT_EQ(doc->unknownKeyPlayed, c.unknown) << "key " << c.key;
    if (c.line >= 0) {
      EXPECT_EQ(hit.pattern, 3);
      EXPECT_EQ(hit.line, c.line);
      EXPECT_EQ(hit.step, c.step);
      EXPECT_EQ(hit.velocity, c.velocity);
      EXPECT_EQ(doc->store.Get(3, c.line, c.step), c.velocity);
    } else {
      EXPECT_EQ(doc->store.Get(3, 0, 5), 30) << "key " << c.key;
    }
    // Only the current pattern is written, and never the document's modified flag.
    for (int p : {0, 1, 2, 4}) EXPECT_FALSE(doc->store.PatternHasHits(p));
    EXPECT_FALSE(doc->modified);
  }
}

TEST_F(RecordHitTest, TheSameKeyTwiceInOneStepKeepsTheSecondVelocity) {
  RecordNote(*doc, 38, 7, 45);
  RecordNote(*doc, 38, 7, 20);
  EXPECT_EQ(doc->store.Get(3, 5, 7), 20);
}

TEST_F(RecordHitTest, UnknownKeysAreReportedOnceWhenThePlaybackStops) {
  RecordNote(*doc, 20, 1, 64);
  RecordNote(*doc, 36, 2, 64);
  RecordNote(*doc, 101, 3, 64);
  EXPECT_TRUE(TakeUnknownKeyReport(*doc));
  EXPECT_FALSE(TakeUnknownKeyReport(*doc));
  // The next recording meets only known keys: nothing to report.
  RecordNote(*doc, 36, 4, 64);
  EXPECT_FALSE(TakeUnknownKeyReport(*doc));
}

TEST_F(RecordHitTest, ALineNumberWithoutAKitLineCountsAsAnUnknownKey) {
  // 26 is the import's mark for a dropped key; it is no line either.
  for (int line : {25, 26, -1}) {
    SetUp();
    EXPECT_FALSE(RecordHit(*doc, line, 0, 64).written);
    EXPECT_TRUE(doc->unknownKeyPlayed) << line;
  }
}

}  // namespace
}  // namespace kv
