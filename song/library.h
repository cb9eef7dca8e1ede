// The librarian's library: another project file read without opening it, its patterns listed,
// one of them copied into the document's first unused slot for an audition or an import, with
// its steps recalculated when the library's measure is divided differently. UI thread only; during
// an audition the engine reads the slot, which is why only the store's atomic accessors touch it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kv {

inline constexpr int kMessageFileNotFound = 1;
inline constexpr int kMessageNotProjectFile = 18;
inline constexpr int kMessageLibraryFull = 25;
inline constexpr int kMessageNoLibrary = 26;
inline constexpr std::string_view kRecalculateQuestion = "Divisions or Beat/Measure are different. Recalculate?";
inline constexpr std::string_view kNoLibraryTitle = "Librarian: <no file>";

struct Library {
  bool loaded = false;  // never cleared again once a file was read
  std::string path;     // the file listed; Import and Audition read it again from here
  std::string kitName;
  std::int16_t tempo = 0;
  std::int16_t divisions = 0;
  std::int16_t beats = 0;
  int patternCount = 0;  // highest pattern index among the records + 1 (1 without records)
  std::array<std::string, kMaxPatterns> names;
};

struct LibraryViewResult {
  bool ok = false;
  int message = 0;      // 1 or 18 when refused with a numbered message
  std::string refusal;  // otherwise the text that says why the file cannot serve as a library
};

// View File: reads `path` as a library. On failure `lib` is exactly as it was, so the listed
// library and the file that Import and Audition read stay the same one.
LibraryViewResult ViewLibraryFile(Library& lib, const std::string& path);
// The same from the file's bytes.
LibraryViewResult ViewLibraryBytes(Library& lib, std::span<const std::uint8_t> bytes, const std::string& path);

// The list's row: "\t%2d.\t%s" with the pattern number and its title.
std::string LibraryRow(const Library& lib, int patternIndex);
// The window title after a View File: "Librarian - NAME".
std::string LibraryTitle(const std::string& path);

// 0 when Import or Audition may go on; 26 without a library, 25 when the document holds 100
// patterns.
int LibraryRefusal(const Library& lib, const Document& doc);
// Whether the library's measure is divided differently from the document's.
bool NeedsRecalculation(const Library& lib, const Document& doc);

// Stretches or squeezes each line of pattern `slot` from the library's measure to the document's:
// the hit at step s goes to s x (document steps) / (library steps), truncated, dropped at 64 or
// beyond; where two meet the later one wins. False, with nothing changed, for a measure without
// steps.
bool RecalculatePattern(Document& doc, int slot, int libraryDivisions, int libraryBeats);

struct LibraryCopyResult {
  bool ok = false;
  int message = 0;  // the numbered message to show on failure, 0 for none
  int slot = -1;    // the slot that received the pattern
};

// Reads the library file again and writes the hits of library pattern `selection` into the first
// unused slot (emptied first). Nothing changes on failure: message 1 when the file cannot be read,
// 18 when it is no longer a project file, no message when `selection` names no library pattern.
LibraryCopyResult CopyLibraryPattern(Document& doc, const Library& lib, int selection);

// Import: the copy, the recalculation when asked for, the library's title, and the slot counted
// in as the new last pattern; the document is marked modified. When the copy fails the import
// stops there: nothing is counted and nothing is marked.
LibraryCopyResult ImportLibraryPattern(Document& doc, const Library& lib, int selection, bool recalculate);

// After the engine stopped reading an auditioned slot: empties it, unless a new pattern has since
// been counted into it (its hits then belong to that pattern).
void ClearAuditionSlot(Document& doc, int slot);

// The tempo the audition plays at: the library's, kept within the tempos the program allows.
std::int16_t AuditionTempo(const Library& lib);

}  // namespace kv
