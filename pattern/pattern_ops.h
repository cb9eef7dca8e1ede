// Edit operations on whole patterns and on parts of the current pattern: new, clone, blank,
// delete, clear a beat column or a line, copy or move a line. Each routine changes the document
// only; its answer tells the window layer what to renew (windows to destroy or renumber, the
// message to show). All of them run on the UI thread; the engine may read the store meanwhile,
// which is why every byte goes through the store's atomic accessors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kv {

// New pattern and Clone are refused below this free percentage of the system resources.
inline constexpr int kMinFreeResourcesPercent = 40;
// Short edit fields of the pattern dialogs take at most this many characters.
inline constexpr int kShortFieldChars = 3;
inline constexpr std::string_view kCloneTitlePrefix = "Clone of pattern #";
inline constexpr std::string_view kBlankQuestion = "Blanking Pattern. Are you sure?";
inline constexpr std::string_view kQuestionCaption = "Warning";

// The decimal number in the first `maxChars` characters of an edit field's text, blanks around it
// allowed; nullopt when that text is empty or not a whole number.
std::optional<int> ReadFieldNumber(std::string_view text, int maxChars = kShortFieldChars);

// 0 when a new pattern may be added; otherwise the message to show: 17 with 100 patterns in use,
// 22 when the free system resources (asked by the caller) are below 40 percent.
int NewPatternRefusal(const Document& doc, int freeResourcesPercent);

// 0 when Clone may open its dialog; 17 with 100 patterns in use.
int CloneRefusal(const Document& doc);

// Counts the first unused slot in as a new pattern and makes it current. Answers the index whose
// window the caller opens (opening the window counts it in OpenPatternWindows), or nullopt with
// 100 patterns in use.
std::optional<int> AddNewPattern(Document& doc);

// The pattern number that "COPYPATT" starts with: the current pattern's.
int CloneDialogStartNumber(const Document& doc);

// The source that "COPYPATT" names: the number in its field when it names a pattern in use
// (1 to PatternCount), else nullopt and the dialog stays open.
std::optional<int> ReadCloneSource(const Document& doc, std::string_view fieldText);

// Copies pattern `sourceNumber` (1-based) with all its 64 steps into the first unused slot and
// titles it "Clone of pattern #n", cut to 19 characters. The slot is not counted in yet: the
// caller's New pattern does that and opens its window. False, with nothing changed, when the
// number names no pattern in use or no slot is free.
bool CloneIntoFreeSlot(Document& doc, int sourceNumber);

// Empties all 25 x 64 bytes of the current pattern. The caller asks kBlankQuestion first and
// repaints the pattern's window.
void BlankCurrentPattern(Document& doc);

// The question Delete asks: "Deleting Pattern <" title ">. Are you sure?".
std::string DeleteQuestion(const Document& doc);

// What deleting a pattern did to the indexes of the patterns in use.
struct PatternDeletion {
  int deletedIndex = -1;  // its window, if any, is to be destroyed
  int oldPatternCount = 0;
  bool songChanged = false;  // the song window is to be refilled
  // Every pattern from deletedIndex + 1 to oldPatternCount - 1 now lives one index lower: its
  // window table entry moves with it and its window takes the new number in its caption.
  int NewIndexOf(int oldIndex) const {
    if (oldIndex == deletedIndex) return -1;
    return oldIndex > deletedIndex && oldIndex < oldPatternCount ? oldIndex - 1 : oldIndex;
  }
};

// Deletes the current pattern: the patterns above it move down one index with their titles, the
// slot freed at the top is emptied and "Untitled", the counters drop by one (OpenPatternWindows
// only when `hadWindow`). The song follows: entries of the moved patterns take their new numbers
// and the measures of the deleted pattern leave the song, the later ones closing up. The current
// index keeps its value. nullopt, with nothing changed, when the current index names no pattern in
// use.
std::optional<PatternDeletion> DeleteCurrentPattern(Document& doc, bool hadWindow);

// Which of the waiting click operations a grid click serves. One click serves one of them, in the
// order Clear beat, Clear a line, auto generation; with none waiting it toggles a hit.
enum class GridClickAction { ToggleHit, ClearBeat, ClearLine, AutoFill };

struct PendingClickOps {
  bool clearBeat = false;
  bool clearLine = false;
  bool autoFill = false;
  bool Any() const { return clearBeat || clearLine || autoFill; }
};

// Takes the operation that a click on cell (line, step) of the current pattern serves and clears
// its waiting flag; Clear beat and Clear a line are carried out here. For AutoFill the caller runs
// the generator's dialog for `line`; for ToggleHit it toggles the cell. After any but ToggleHit
// the caller destroys that operation's prompt, repaints the window and marks the document
// modified. A cell outside the grid must not reach here.
GridClickAction ServeGridClick(Document& doc, PendingClickOps& pending, int line, int step);

// Empties `step` of the current pattern in all 25 lines. False for a step outside 0 to 63.
bool ClearBeatAt(Document& doc, int step);
// Empties all 64 steps of `line` of the current pattern. False for a line outside 0 to 24.
bool ClearLineAt(Document& doc, int line);

// "COPYLINE": all 64 steps of line `from` of the current pattern onto line `to`; Move empties
// `from` afterwards unless it is `to` itself, which keeps the line as it was. False for a line
// outside 0 to 24.
bool CopyLine(Document& doc, int from, int to);
bool MoveLine(Document& doc, int from, int to);
inline constexpr std::string_view kCopyLineCaption = "Copy a line";
inline constexpr std::string_view kMoveLineCaption = "Move a Line";

}  // namespace kv
