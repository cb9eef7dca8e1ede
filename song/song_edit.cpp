/*
 * Adds, inserts and removes entries of songVector, where an entry is a pattern index plus 1 and 0
 * is an unused place. Each edit checks its arguments first, then opens a DocumentEdit, moves the
 * entries, marks the document modified and returns the row to select. A refusal returns before the
 * DocumentEdit is made, so it leaves the document untouched.
 */
#include "song/song_edit.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "document/undo_history.h"

namespace kv {

namespace {

bool NamesPatternInUse(const Document& doc, int patternIndex) {
  return patternIndex >= 0 && patternIndex < std::min(doc.patternCount, kMaxPatterns);
}

// The same refusals for Add and Insert; the pattern comes first, so that an empty pattern list
// says nothing even when the song is full.
std::optional<SongEditResult> RefuseAddition(const Document& doc, int patternIndex) {
  if (!NamesPatternInUse(doc, patternIndex)) return SongEditResult{};
  if (SongLength(doc) >= kSongEntries) return SongEditResult{false, kMessageSongFull, -1};
  return std::nullopt;
}

}  // namespace

SongEditResult AppendSongPosition(Document& doc, int patternIndex) {
  if (const auto refusal = RefuseAddition(doc, patternIndex)) return *refusal;
  DocumentEdit edit(doc, "Song Add", kPartSong);
  const int position = SongLength(doc);
  doc.songVector[position] = static_cast<std::uint8_t>(patternIndex + 1);
  doc.modified = true;
  return {true, 0, position};
}

SongEditResult InsertSongPosition(Document& doc, int selectedPosition, int patternIndex) {
  if (const auto refusal = RefuseAddition(doc, patternIndex)) return *refusal;
  DocumentEdit edit(doc, "Song Insert", kPartSong);
  const int length = SongLength(doc);
  const int after = std::clamp(selectedPosition, -1, length - 1);
  // With 4 positions, selection 1 gives position 2, selection 9 is clamped to 3 and gives 4, and
  // -1 gives 0. In an empty song both clamp bounds are -1, so the position is 0.
  const int position = after + 1;
  // The song is not full, so the entry that drops out at 299 is a 0.
  for (int k = kSongEntries - 2; k >= position; --k) doc.songVector[k + 1] = doc.songVector[k];
  doc.songVector[position] = static_cast<std::uint8_t>(patternIndex + 1);
  doc.modified = true;
  return {true, 0, position};
}

SongEditResult DeleteSongPosition(Document& doc, int selectedPosition) {
  if (selectedPosition < 0 || selectedPosition >= SongLength(doc)) return {};
  DocumentEdit edit(doc, "Song Delete", kPartSong);
  // Runs upwards so that each entry is read before it is overwritten.
  for (int k = selectedPosition + 1; k < kSongEntries; ++k) doc.songVector[k - 1] = doc.songVector[k];
  // The shift leaves the last place as it was; without this a song of 300 positions would keep its
  // last entry twice.
  doc.songVector[kSongEntries - 1] = 0;
  doc.modified = true;
  return {true, 0, selectedPosition};
}

int SongPlayStart(const Document& doc, int selectedPosition) {
  return selectedPosition >= 0 && selectedPosition < SongLength(doc) ? selectedPosition : 0;
}

void PrepareSongPlayBuffer(Document& doc) {
  FillSongPlayBuffer(doc);
  for (int i = 0; i < kSongEntries; ++i) {
    const int entry = doc.songPlayBuffer[i];
    // The buffer holds pattern indexes, so 100 is the first one refused. A -1 already in the
    // buffer also ends the loop here.
    if (entry < 0 || entry >= kMaxPatterns) {
      doc.songPlayBuffer[i] = -1;
      break;
    }
  }
}

std::string SongPositionRow(const Document& doc, int position) {
  const int number = doc.songVector[position];
  const std::string title = number >= 1 && number <= kMaxPatterns ? doc.Title(number - 1) : std::string();
  char head[16];
  std::snprintf(head, sizeof head, "\t%3d.", position + 1);
  return head + title;
}

std::string SongPatternRow(const Document& doc, int patternIndex) {
  return "<" + doc.Title(patternIndex) + ">";
}

std::string FilledMeasuresText(int positions) {
  return "Filled Measures: " + std::to_string(positions);
}

std::string FreeMeasuresText(int positions) {
  return "Free  Measures: " + std::to_string(kSongEntries - positions);
}

}  // namespace kv
