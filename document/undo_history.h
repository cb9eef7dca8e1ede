// Undo and redo of the document's edits. The routines that edit the document record themselves:
// each opens a DocumentEdit naming the parts it may change, and when the outermost edit ends the
// parts that did change become one step (the bytes of the store that changed, before and after;
// the small parts whole). Undo writes the "before" side back, Redo the "after" side. UI thread only;
// the store's bytes are written one by one through its atomic accessors, so a playback hears an
// undone hit as it hears an edited one.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kv {

// The parts of the document an edit may change.
enum DocumentPart : unsigned {
  kPartStore = 1u << 0,     // the pattern store
  kPartTitles = 1u << 1,    // the 100 titles
  kPartSong = 1u << 2,      // the song vector
  kPartKit = 1u << 3,       // the kit table, its name and the key map
  kPartTiming = 1u << 4,    // divisions per beat and beats per measure
  kPartTempo = 1u << 5,     // the tempo, which only an import changes as an edit
  kPartCounters = 1u << 6,  // PatternCount, NextPatternNumber and the current pattern
  kPartAll = (1u << 7) - 1,
};

// The patterns whose windows are open, one bit per pattern index.
using PatternWindowSet = std::bitset<kMaxPatterns>;

class UndoHistory {
 public:
  // Steps beyond either limit drop the oldest ones.
  explicit UndoHistory(std::size_t maxSteps = 1000, std::size_t maxBytes = 64u << 20);
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // An edit begins. Edits nest: an inner one adds the parts it names to the outer one, which alone
  // becomes a step. `merge`: when the step before is an edit of the same name that was itself open
  // to merging, and nothing was undone, saved or cleared since, the two become one step (the notes
  // of one recording, the letters typed into one kit name).
  void Begin(const Document& doc, std::string_view name, unsigned parts, bool merge = false);
  // The edit ends; the outermost one compares its parts with how they were at its beginning. No
  // change, no step. A new step drops every step that was undone.
  void End(const Document& doc);

  bool CanUndo() const;
  bool CanRedo() const;
  // The name of the step Undo or Redo would take back or do again; empty when there is none.
  std::string UndoName() const;
  std::string RedoName() const;
  // The parts the next Undo or Redo would change (0 when there is nothing to do).
  unsigned UndoParts() const;
  unsigned RedoParts() const;

  // Put the document back as it was before the last step, or as it was after the step undone last,
  // and set Modified: clear exactly when the document is back in its saved state. Answer the parts
  // changed, 0 when there was nothing to do (or an edit is open).
  unsigned Undo(Document& doc);
  unsigned Redo(Document& doc);

  // A new document (New, Open): nothing before it can be undone, and it is the
  // saved state.
  void Clear();
  // The document was saved: the present state is the file's.
  void MarkSaved();
  // Whether the document is in the state it was last saved (or opened, or made new) in.
  bool AtSavedState() const;

  // The frame says which pattern windows are open; each step then remembers the set at its
  // beginning and at its end, so that taking it back can bring back a window it closed (a deleted
  // pattern's). Without a probe the sets stay empty.
  void SetWindowProbe(std::function<PatternWindowSet()> probe);
  // After the last Undo or Redo: the pattern windows to open again and to close, so that the
  // windows the step itself opened or closed are as they were on that side of it.
  PatternWindowSet WindowsToOpen() const { return windowsToOpen_; }
  PatternWindowSet WindowsToClose() const { return windowsToClose_; }

  // Steps held, undone ones included, and those done (which Undo can take back).
  std::size_t StepCount() const;
  std::size_t DoneCount() const;
  std::size_t BytesHeld() const;

 private:
  struct Snapshot;
  struct Step;
  void Trim();

  std::vector<std::unique_ptr<Step>> steps_;
  std::size_t position_ = 0;  // steps_[0 .. position_) are done, the rest undone
  // The position the file's state is at; -1 once that state cannot be reached again.
  std::ptrdiff_t saved_ = 0;
  std::size_t maxSteps_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  int depth_ = 0;
  std::unique_ptr<Snapshot> open_;  // the outermost edit's beginning
  bool mergeable_ = false;          // the last step may take the next edit of its name
  std::function<PatternWindowSet()> windowProbe_;
  PatternWindowSet windowsToOpen_, windowsToClose_;
};

// One edit of the document by a routine, for the routine's whole length. Does nothing when the
// document keeps no history (tools, tests of the file formats).
class DocumentEdit {
 public:
  DocumentEdit(Document& doc, std::string_view name, unsigned parts, bool merge = false);
  ~DocumentEdit();
  DocumentEdit(const DocumentEdit&) = delete;
  DocumentEdit& operator=(const DocumentEdit&) = delete;

 private:
  Document& doc_;
  UndoHistory* history_;
};

}  // namespace kv
