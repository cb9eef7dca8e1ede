/*
 * Checks the document in memory and its helpers: the flat hit store, the drum kit table, the
 * titles, the song and the buffer played from it. A test builds a fresh Document or DrumKit,
 * changes it through setters or public fields, runs a helper and compares what it leaves behind.
 * Several expectations pin byte offsets and field widths, so a change of layout shows here first.
 */
#include <gtest/gtest.h>

#include "document/document.h"

namespace kv {
namespace {

TEST(Document, StartsWithStepTableUntitledPatternsAndNoLines) {
  Document doc;
  for (int k = 0; k < 64; ++k) EXPECT_EQ(doc.stepTable[k], k);
  EXPECT_EQ(doc.Title(0), "Untitled");
  EXPECT_EQ(doc.Title(99), "Untitled");
  EXPECT_EQ(doc.LineForKey(36), kNoLine);
  EXPECT_EQ(doc.divisionsPerBeat, 8);
  EXPECT_EQ(doc.tempo, 100);
  EXPECT_EQ(doc.midiChannel, 10);
  EXPECT_EQ(doc.loudness, 127);
}

TEST(Document, StoreOffsetsAreThoseTheEngineIndexes) {
  Document doc;
  doc.store.Set(2, 24, 63, 127);
  // A pattern takes 25 lines of 64 steps, 1600 bytes, so this hit sits at 3200 + 1536 + 63 = 4799.
  EXPECT_EQ(doc.store.Data()[2 * 1600 + 24 * 64 + 63], 127);
  EXPECT_EQ(PatternStore::Offset(99, 24, 63), 159999u);
}

TEST(Document, ClearDocumentEmptiesPatternsInUseSongAndTitlesButKeepsKitAndTiming) {
  Document doc;
  doc.nextPatternNumber = 4;  // patterns 0 to 2 in use
  doc.store.Set(1, 24, 63, 90);
  doc.store.Set(2, 0, 0, 30);
  doc.songVector[0] = 1;
  doc.SetTitle(1, "Groove");
  doc.kit.SetName(0, "Kick");
  doc.kit.SetKey(0, 36);
  doc.tempo = 140;
  doc.beatsPerMeasure = 3;
  doc.currentFileName = "a.kvp";
  doc.currentFilePath = "/x/a.kvp";
  ClearDocument(doc);
  EXPECT_FALSE(doc.store.PatternHasHits(1));
  EXPECT_FALSE(doc.store.PatternHasHits(2));
  EXPECT_EQ(SongLength(doc), 0);
  EXPECT_EQ(doc.Title(1), "Untitled");
  EXPECT_EQ(doc.kit.Name(0), "Kick");
  EXPECT_EQ(doc.tempo, 140);
  EXPECT_EQ(doc.beatsPerMeasure, 3);
  EXPECT_TRUE(doc.currentFileName.empty());
  EXPECT_TRUE(doc.currentFilePath.empty());
}

TEST(Document, SongLengthCountsUpToTheFirstZero) {
  struct Case {
    std::vector<int> entries;
    int length;
  };
  // In the second case the 7 behind the zero does not count. The last case has no zero in its 300
  // entries, so the count has to stop at the end of the song.
  const std::vector<Case> cases = {{{}, 0}, {{5, 0, 7}, 1}, {{1, 2, 3}, 3}, {std::vector<int>(300, 4), 300}};
  for (const auto& c : cases) {
    Document doc;
    for (std::size_t i = 0; i < c.entries.size(); ++i) doc.songVector[i] = static_cast<std::uint8_t>(c.entries[i]);
    EXPECT_EQ(SongLength(doc), c.length);
  }
}

TEST(Document, KeyMapLaterLinesWinAndKeysOutsideTheRangeHaveNoEntry) {
  Document doc;
  for (int line = 0; line < kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(50 + line));
  doc.kit.SetKey(0, 36);
  doc.kit.SetKey(7, 36);
  doc.kit.SetKey(3, 100);
  RebuildKeyMap(doc);
  EXPECT_EQ(doc.LineForKey(36), 7);
  EXPECT_EQ(doc.LineForKey(100), kNoLine);
  EXPECT_EQ(doc.LineForKey(30), kNoLine);
  EXPECT_EQ(doc.LineForKey(97), kNoLine);  // in range, used by no line
  EXPECT_EQ(doc.LineForKey(74), 24);
}

TEST(Document, KitNamesKeepNineCharactersAndTheTableEncodesLittleEndian) {
  DrumKit kit;
  kit.SetName(2, "Tambourine!");
  kit.SetKey(2, -2);
  EXPECT_EQ(kit.Name(2), "Tambourin");
  const auto bytes = kit.Encode();
  // An entry is 12 bytes, ten for the name and two for the key. Nine characters leave a zero at
  // byte 9, and -2 is 0xFFFE with the low byte first.
  EXPECT_EQ(bytes[2 * 12 + 9], 0);
  EXPECT_EQ(bytes[2 * 12 + 10], 0xFE);
  EXPECT_EQ(bytes[2 * 12 + 11], 0xFF);

  DrumKit copy;
  copy.SetKey(25, 7);
  // 100 bytes end inside entry 8, while entry 25 starts at byte 300.
  copy.DecodePrefix(bytes.data(), 100);  // a short table changes only the bytes it holds
  EXPECT_EQ(copy.Name(2), "Tambourin");
  EXPECT_EQ(copy.Key(25), 7);
}

TEST(Document, TitlesKeepNineteenCharacters) {
  Document doc;
  doc.SetTitle(5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(doc.Title(5), "ABCDEFGHIJKLMNOPQRS");
}

TEST(Document, SongPlayBufferEndsEvenWhenAllPositionsAreUsed) {
  Document doc;
  doc.songVector.fill(3);
  FillSongPlayBuffer(doc);
  // Song entries count patterns from 1, the play buffer from 0 with -1 as its end mark, so 300
  // used positions need a 301st slot.
  EXPECT_EQ(doc.songPlayBuffer[0], 2);
  EXPECT_EQ(doc.songPlayBuffer[299], 2);
  EXPECT_EQ(doc.songPlayBuffer[300], -1);
  doc.songVector.fill(0);
  doc.songVector[0] = 5;
  FillSongPlayBuffer(doc);
  EXPECT_EQ(doc.songPlayBuffer[0], 4);
  EXPECT_EQ(doc.songPlayBuffer[1], -1);
}

}  // namespace
}  // namespace kv
