/*
 * Checks the song editing, playback preparation and text functions on a bare Document, without any
 * window. The song vector holds pattern numbers from 1, with 0 in the unused entries after the
 * song, while the edit functions take pattern indexes from 0 and the play buffer holds such
 * indexes up to a -1. Most tests build a document from a short list, run one function and compare
 * the song read back. Accepted edits must set the modified flag, and refused ones must leave both
 * flag and song alone.
 */
#include "song/song_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kv {
namespace {

using Song = std::vector<int>;

// Relies on a new Document having a song vector of zeros and no modified flag. The song may have
// at most kSongEntries numbers, since the copy does not check, and each must fit in a byte.
std::unique_ptr<Document> DocumentWithSong(const Song& song, int patterns = 5) {
  auto doc = std::make_unique<Document>();
  doc->patternCount = patterns;
  doc->nextPatternNumber = patterns + 1;
  for (std::size_t i = 0; i < song.size(); ++i) doc->songVector[i] = static_cast<std::uint8_t>(song[i]);
  return doc;
}

// Stops at SongLength, so anything left behind the song goes unseen here; TailIsEmpty looks at
// that part.
Song SongOf(const Document& doc) {
  Song song;
  for (int i = 0; i < SongLength(doc); ++i) song.push_back(doc.songVector[i]);
  return song;
}

// Everything after the song must stay 0, or a later edit would bring old entries back.
bool TailIsEmpty(const Document& doc) {
  // For a full song the loop has nothing to visit and the answer is true.
  for (int i = SongLength(doc); i < kSongEntries; ++i)
    if (doc.songVector[i] != 0) return false;
  return true;
}

enum class Edit { Add, Insert, Delete };

TEST(SongEdit, AddInsertAndDeleteRewriteTheSongVector) {
  struct Case {
    const char* name;
    Song before;
    Edit edit;
    // A row from 0, or -1 for none. Add ignores it.
    int selectedPosition;
    // An index from 0, stored as its number: index 4 becomes entry 5. Delete ignores it.
    int patternIndex;
    Song after;
    int position;  // the row selected afterwards
  };
  // Insert puts the new entry after the selected row: {1, 2, 3} with row 0 and index 4 becomes {1,
  // 5, 2, 3}, and row 1 is selected. Delete keeps the same row number, so after removing the last
  // of three the result is row 2 of a song that has only rows 0 and 1.
  const Case cases[] = {
      {"add to five positions", {1, 2, 1, 2, 1}, Edit::Add, 0, 2, {1, 2, 1, 2, 1, 3}, 5},
      {"add to an empty song", {}, Edit::Add, -1, 0, {1}, 0},
      {"insert after the first", {1, 2, 3}, Edit::Insert, 0, 4, {1, 5, 2, 3}, 1},
      {"insert after the last", {1, 2, 3}, Edit::Insert, 2, 4, {1, 2, 3, 5}, 3},
      {"insert without a selection goes first", {1, 2, 3}, Edit::Insert, -1, 4, {5, 1, 2, 3}, 0},
      {"insert into an empty song", {}, Edit::Insert, -1, 1, {2}, 0},
      {"insert after a row past the end appends", {1, 2, 3}, Edit::Insert, 7, 0, {1, 2, 3, 1}, 3},
      {"delete in the middle", {1, 2, 3}, Edit::Delete, 1, 0, {1, 3}, 1},
      {"delete the first", {1, 2, 3}, Edit::Delete, 0, 0, {2, 3}, 0},
      {"delete the last leaves a row that is gone", {1, 2, 3}, Edit::Delete, 2, 0, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    // A new document for each case, so the modified flag can only come from this edit.
    auto doc = DocumentWithSong(c.before);
    SongEditResult r;
    switch (c.edit) {
      case Edit::Add:
        r = AppendSongPosition(*doc, c.patternIndex);
        break;
      case Edit::Insert:
        r = InsertSongPosition(*doc, c.selectedPosition, c.patternIndex);
        break;
      case Edit::Delete:
        r = DeleteSongPosition(*doc, c.selectedPosition);
        break;
    }
    EXPECT_TRUE(r.changed) << c.name;
    EXPECT_EQ(r.message, 0) << c.name;
    EXPECT_EQ(SongOf(*doc), c.after) << c.name;
    EXPECT_TRUE(TailIsEmpty(*doc)) << c.name;
    EXPECT_EQ(r.position, c.position) << c.name;
    EXPECT_TRUE(doc->modified) << c.name;
  }
}

TEST(SongEdit, RefusedEditsChangeNothingAndSayOnlyThatTheSongIsFull) {
  // The parentheses matter: braces would make a song of two entries instead of kSongEntries twos.
  const Song full(kSongEntries, 2);
  struct Case {
    const char* name;
    Song before;
    int patterns;
    Edit edit;
    int selectedPosition;
    int patternIndex;
    // 0 means the refusal is silent.
    int message;
  };
  // The order of the refusals shows here: with no patterns, a full song gives no message, so the
  // pattern must be rejected before the room is checked. With 3 patterns the valid indexes are 0
  // to 2, which is why 3 is refused.
  const Case cases[] = {
      {"add with no pattern selected", {1, 2}, 5, Edit::Add, 0, -1, 0},
      {"insert with no pattern selected", {1, 2}, 5, Edit::Insert, 0, -1, 0},
      {"add with an empty pattern list", {}, 0, Edit::Add, -1, 0, 0},
      {"insert with an empty pattern list", {}, 0, Edit::Insert, -1, 0, 0},
      {"add of a pattern not in use", {1}, 3, Edit::Add, 0, 3, 0},
      {"add to a full song", full, 5, Edit::Add, 299, 0, kMessageSongFull},
      {"insert into a full song", full, 5, Edit::Insert, 0, 0, kMessageSongFull},
      {"an empty pattern list says nothing even on a full song", full, 0, Edit::Add, 0, 0, 0},
      {"delete on an empty song", {}, 5, Edit::Delete, 0, 0, 0},
      {"delete without a selected position", {1, 2}, 5, Edit::Delete, -1, 0, 0},
      {"delete of a row past the end", {1, 2}, 5, Edit::Delete, 2, 0, 0},
  };
  for (const Case& c : cases) {
    auto doc = DocumentWithSong(c.before, c.patterns);
    SongEditResult r;
    switch (c.edit) {
      case Edit::Add:
        r = AppendSongPosition(*doc, c.patternIndex);
        break;
      case Edit::Insert:
        r = InsertSongPosition(*doc, c.selectedPosition, c.patternIndex);
        break;
      case Edit::Delete:
        r = DeleteSongPosition(*doc, c.selectedPosition);
        break;
    }
    EXPECT_FALSE(r.changed) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(SongOf(*doc), c.before) << c.name;
    EXPECT_FALSE(doc->modified) << c.name;
  }
}

TEST(SongEdit, InsertIntoAlmostFullSongKeepsTheLastEntryAndWritesNothingBeyond) {
  Song song(kSongEntries - 1);
  // The numbers run 1 to 5 and repeat, so neighbours differ and an entry shifted by the wrong
  // amount shows up.
  for (int i = 0; i < kSongEntries - 1; ++i) song[i] = i % 5 + 1;
  auto doc = DocumentWithSong(song);
  const auto r = InsertSongPosition(*doc, 0, 4);
  ASSERT_TRUE(r.changed);
  EXPECT_EQ(SongLength(*doc), kSongEntries);
  EXPECT_EQ(doc->songVector[1], 5);
  EXPECT_EQ(doc->songVector[2], song[1]);
  // The old last entry moves from index 298 to 299, the last slot, and the song is then full, so
  // the next append is refused.
  EXPECT_EQ(doc->songVector[kSongEntries - 1], song[kSongEntries - 2]);
  EXPECT_EQ(AppendSongPosition(*doc, 0).message, kMessageSongFull);
}

TEST(SongEdit, DeletingFromAFullSongEmptiesTheLastEntry) {
  Song song(kSongEntries);
  for (int i = 0; i < kSongEntries; ++i) song[i] = i % 7 + 1;
  auto doc = DocumentWithSong(song, 7);
  ASSERT_TRUE(DeleteSongPosition(*doc, 0).changed);
  EXPECT_EQ(SongLength(*doc), kSongEntries - 1);
  EXPECT_EQ(doc->songVector[0], song[1]);
  EXPECT_EQ(doc->songVector[kSongEntries - 2], song[kSongEntries - 1]);
  // If the shift left the old value here, 299 % 7 + 1 = 6, the song would still count as full with
  // its last entry doubled.
  EXPECT_EQ(doc->songVector[kSongEntries - 1], 0);
}

TEST(SongPlay, StartsAtTheSelectedPositionOrElseAtTheFirst) {
  auto doc = DocumentWithSong({1, 2, 3, 4, 5});
  // Five positions make rows 0 to 4 valid. Row 5 matters in practice: it is what deleting the last
  // of six positions returns.
  const struct {
    int selected;
    int start;
  } cases[] = {{4, 4}, {0, 0}, {-1, 0}, {5, 0}, {40, 0}};
  for (const auto& c : cases) EXPECT_EQ(SongPlayStart(*doc, c.selected), c.start) << c.selected;
}

TEST(SongPlay, TheBufferHoldsPatternIndexesUpToAnEndMark) {
  struct Case {
    const char* name;
    Song song;
    std::vector<int> buffer;  // the first entries, the end mark included
  };
  // Each number is stored less one, so {4, 6, 1} gives 3, 5, 0 and the mark. 100 becomes 99, the
  // last slot; 101 has no slot, so the mark replaces it and the 2 after it is never reached.
  const Case cases[] = {
      {"a plain song", {4, 6, 1}, {3, 5, 0, -1}},
      {"an empty song", {}, {-1}},
      {"a number past the hundredth slot ends the song", {3, 101, 2}, {2, -1}},
      {"the hundredth slot still plays", {100, 1}, {99, 0, -1}},
      {"a large number from a damaged file ends it too", {2, 200, 2}, {1, -1}},
  };
  for (const Case& c : cases) {
    auto doc = DocumentWithSong(c.song, 100);
    // 77 is in none of the expected buffers, so an entry the function failed to write cannot pass
    // by chance.
    doc->songPlayBuffer.fill(77);
    PrepareSongPlayBuffer(*doc);
    for (std::size_t i = 0; i < c.buffer.size(); ++i) EXPECT_EQ(doc->songPlayBuffer[i], c.buffer[i]) << c.name << i;
  }
  // With all 300 positions in use the end mark lies after them.
  auto full = DocumentWithSong(Song(kSongEntries, 3));
  PrepareSongPlayBuffer(*full);
  EXPECT_EQ(full->songPlayBuffer[kSongEntries - 1], 2);
  // The mark sits at index 300, so the buffer needs one entry more than the song vector.
  EXPECT_EQ(full->songPlayBuffer[kSongEntries], -1);
}

TEST(SongTexts, RowsShowTheNumberInThreePlacesAndTheCurrentTitle) {
  auto doc = DocumentWithSong({3, 1, 3, 1, 1, 3});
  doc->SetTitle(2, "Groove");
  doc->SetTitle(0, "Intro");
  // Row 5 is the sixth entry, number 3, and so shows the title of pattern index 2.
  EXPECT_EQ(SongPositionRow(*doc, 5), "\t  6.Groove");
  EXPECT_EQ(SongPositionRow(*doc, 1), "\t  2.Intro");
  // Titles are looked up when the text is made, so a rename shows in each row that uses the
  // pattern.
  doc->SetTitle(2, "Renamed");
  EXPECT_EQ(SongPositionRow(*doc, 0), "\t  1.Renamed");
  // This row lies beyond the six-entry song and still gets its text: the row is not checked
  // against the song's length.
  doc->songVector[299] = 2;
  EXPECT_EQ(SongPositionRow(*doc, 299), "\t300.Untitled");
  // 150 is past the hundred pattern slots, so the row keeps its number and has no title.
  doc->songVector[4] = 150;
  EXPECT_EQ(SongPositionRow(*doc, 4), "\t  5.");
  // Unlike the calls above, this one takes a pattern index and not a song row.
  EXPECT_EQ(SongPatternRow(*doc, 2), "<Renamed>");
  EXPECT_EQ(FilledMeasuresText(6), "Filled Measures: 6");
  EXPECT_EQ(FreeMeasuresText(6), "Free  Measures: 294");
  EXPECT_EQ(FreeMeasuresText(300), "Free  Measures: 0");
}

}  // namespace
}  // namespace kv
