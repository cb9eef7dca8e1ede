#include "app/undo_commands.h"

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "document/commands.h"
#include "document/undo_history.h"
#include "pattern/pattern_window.h"

namespace kv {

namespace {

void BringWindowsInLine(FrameWindow& frame, unsigned parts) {
  Document& doc = frame.doc();
  if (parts & kPartCounters) {
    // A pattern that was added is gone again: its window goes with it.
    for (int i = std::max(doc.patternCount, 0); i < kMaxPatterns; ++i) {
      if (PatternWindow* w = frame.PatternWindowAt(i)) {
        frame.DestroyPatternWindow(w);
        if (doc.openPatternWindows > 0) --doc.openPatternWindows;
      }
    }
    frame.controlBar()->SetPatternField(doc.currentPattern.load() + 1);
  }
  for (int i = 0; i < kMaxPatterns; ++i)
    if (PatternWindow* w = frame.PatternWindowAt(i)) {
      w->setWindowTitle(w->Caption());
      w->update();
    }
  if (parts & kPartKit) {
    frame.DispatchCommand(cmd::KitChanged);
    frame.SendToToolWindow(frame.kitWindow, cmd::Refill);
  }
  if (parts & (kPartTitles | kPartCounters | kPartStore)) frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
  if (parts & (kPartSong | kPartTitles | kPartCounters)) frame.SendToToolWindow(frame.songWindow, cmd::Refill);
  if (parts & kPartTempo) frame.controlBar()->SetTempoField(doc.tempo);
}

// The windows the step opened or closed itself, as they were on the side it went back or forth to:
// undoing a Delete brings back the deleted pattern's window when it had one.
void RestoreStepWindows(FrameWindow& frame, const UndoHistory& history) {
  Document& doc = frame.doc();
  const PatternWindowSet close = history.WindowsToClose(), open = history.WindowsToOpen();
  for (int i = 0; i < kMaxPatterns; ++i) {
    PatternWindow* w = frame.PatternWindowAt(i);
    if (close.test(static_cast<std::size_t>(i)) && w) {
      frame.DestroyPatternWindow(w);
      if (doc.openPatternWindows > 0) --doc.openPatternWindows;
    }
  }
  for (int i = 0; i < std::min(doc.patternCount, kMaxPatterns); ++i)
    if (open.test(static_cast<std::size_t>(i)) && !frame.PatternWindowAt(i)) frame.OpenPatternWindow(i + 1);
}

// A step that changes the divisions or beats waits, as Div/Beat itself does, while a playback runs:
// the engine plays on with the grid it started with.
bool MayRun(const Document& doc, unsigned parts) {
  return !(doc.playbackOn && (parts & kPartTiming));
}

}  // namespace

void UndoCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  UndoHistory* history = doc.undoHistory.get();
  if (!history || !history->CanUndo() || !MayRun(doc, history->UndoParts())) return;
  const unsigned parts = history->Undo(doc);
  RestoreStepWindows(frame, *history);
  BringWindowsInLine(frame, parts);
}

void RedoCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  UndoHistory* history = doc.undoHistory.get();
  if (!history || !history->CanRedo() || !MayRun(doc, history->RedoParts())) return;
  const unsigned parts = history->Redo(doc);
  RestoreStepWindows(frame, *history);
  BringWindowsInLine(frame, parts);
}

}  // namespace kv
