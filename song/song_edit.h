// Editing the song: the positions of the SongVector added, inserted and deleted as the song window
// asks, the texts of its two lists, and the start of a song playback. UI thread only; a playback
// that runs meanwhile reads the SongPlayBuffer, never the SongVector.
#pragma once

#include <string>

#include "document/document.h"

namespace kv {

inline constexpr int kMessageNoSong = 6;     // "No SONG vector is set up!"
inline constexpr int kMessageSongFull = 19;  // "No more room for another measure."

// What an edit did. When nothing changed, `message` is the numbered message to show (0: none).
struct SongEditResult {
  bool changed = false;
  int message = 0;
  int position = -1;  // the position list's row to select afterwards; -1 for none
};

// Add: pattern `patternIndex` becomes the position after the last one. Refused silently when the
// index names no pattern in use (an empty or unselected pattern list), with message 19 when the
// song holds 300 positions.
SongEditResult AppendSongPosition(Document& doc, int patternIndex);

// Insert: pattern `patternIndex` becomes the position after `selectedPosition` (-1: the first
// position), the later ones moving up by one. A selection past the song's end counts as its last
// position, so the song never gets a hole. Refused as Add is.
SongEditResult InsertSongPosition(Document& doc, int selectedPosition, int patternIndex);

// Delete: the position leaves the song and the later ones close up. Nothing happens when the song
// is empty or `selectedPosition` names no position. The row to select is the same row, which no
// longer exists when the last position was deleted.
SongEditResult DeleteSongPosition(Document& doc, int selectedPosition);

// Where a song playback starts: the selected position, or the first one when none (or a row past
// the song's end) is selected, so the engine never starts outside the song.
int SongPlayStart(const Document& doc, int selectedPosition);

// Fills the SongPlayBuffer from the song. The song also ends at the first entry that names no
// pattern slot (above 100, only from a damaged file), so the engine never reads outside the store.
void PrepareSongPlayBuffer(Document& doc);

// The position list's row: "\t%3d.%s" with the position counted from 1 and the title of the
// pattern it holds (empty for a number that names no pattern slot).
std::string SongPositionRow(const Document& doc, int position);

// The pattern list's row: the title in angle brackets.
std::string SongPatternRow(const Document& doc, int patternIndex);

// "Filled Measures: %d" and "Free  Measures: %d" (two blanks) for a song of `positions`.
std::string FilledMeasuresText(int positions);
std::string FreeMeasuresText(int positions);

}  // namespace kv
