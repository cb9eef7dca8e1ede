#include "pattern/pattern_commands.h"

#include <memory>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/frame_services.h"
#include "document/commands.h"
#include "document/undo_history.h"
#include "pattern/auto_fill_dialog.h"
#include "pattern/auto_generator.h"
#include "pattern/click_prompt_dialog.h"
#include "pattern/copy_line_dialog.h"
#include "pattern/copy_pattern_dialog.h"
#include "pattern/division_dialog.h"
#include "pattern/pattern_ops.h"
#include "pattern/pattern_window.h"
#include "pattern/purge.h"
#include "pattern/purging_notice.h"
#include "pattern/tempo_dialog.h"
#include "pattern/time_base_dialog.h"
#include "platform/message_box.h"
#include "platform/system_resources.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

int CurrentIndex(const Document& doc) {
  const int current = doc.currentPattern.load(std::memory_order_relaxed);
  return current >= 0 && current < kMaxPatterns ? current : -1;
}

// The current index when it names a pattern in use. After the last pattern was deleted it names an
// unused slot until another window is activated, and no edit may write hits there: a slot above the
// count is what the next new pattern or clone expects to find empty.
int CurrentPatternInUse(const Document& doc) {
  const int current = CurrentIndex(doc);
  return current >= 0 && current < doc.patternCount ? current : -1;
}

void RepaintPattern(FrameServices& frame, int index) {
  if (index < 0 || index >= kMaxPatterns) return;
  if (PatternWindow* w = frame.PatternWindowAt(index)) w->update();
}

// The window a click into a grid is expected in: the active pattern window, else the current
// pattern's.
PatternWindow* AnsweringWindow(FrameServices& frame) {
  if (QMdiSubWindow* sub = frame.mdiClient()->currentSubWindow())
    if (auto* window = qobject_cast<PatternWindow*>(sub->widget()); window && !sub->isMinimized()) return window;
  const int current = CurrentIndex(frame.doc());
  return current >= 0 ? frame.PatternWindowAt(current) : nullptr;
}

// A prompt stands beside the names and grid that take the answering click, and off the control
// bar's controls.
void ShowPrompt(FrameServices& frame, ClickPrompt prompt) {
  std::vector<QRect> keepFree{frame.ControlBarControlsOnScreen()};
  QPoint near = frame.mdiClient()->mapToGlobal(frame.mdiClient()->rect().center());
  if (PatternWindow* window = AnsweringWindow(frame); window && window->isVisible()) {
    const GridLayout g = window->ComputeLayout();
    const QRect answers(window->mapToGlobal(QPoint(0, g.gridTop)),
                        QSize(g.gridLeft + g.GridWidth() + 1, g.GridHeight() + 1));
    keepFree.push_back(answers);
    // Wanted just below the grid: above it stand the window's title and buttons.
    near = QPoint(answers.center().x(), answers.bottom());
  }
  ShowClickPrompt(frame.frameWidget(), prompt, std::move(keepFree), near);
}

bool AskWarning(FrameServices& frame, const QString& question) {
  return ShowMessageBox(frame.frameWidget(), question,
                        QString::fromLatin1(kQuestionCaption.data(), kQuestionCaption.size()), BoxButtons::YesNo,
                        BoxIcon::Question) == IDYES;
}

}  // namespace

void NewPatternCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  if (const int refusal = NewPatternRefusal(doc, FreeSystemResourcesPercent())) {
    frame.ShowMessage(refusal);
    return;
  }
  const auto index = AddNewPattern(doc);
  if (!index) return;
  if (PatternWindow* existing = frame.PatternWindowAt(*index)) {
    // A window on the slot already (there is never a second one for a pattern): bring it forward.
    frame.mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(existing->parentWidget()));
  } else {
    frame.OpenPatternWindow(*index + 1);
  }
  doc.currentPattern.store(static_cast<std::int16_t>(*index), std::memory_order_relaxed);
  frame.SetPatternField(*index + 1);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
}

void ClonePatternCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  const bool wasModified = doc.modified;
  // The copy and the new pattern that takes it in are one step of Undo.
  DocumentEdit edit(doc, "Clone Pattern", 0);
  if (RunCopyPatternDialog(frame.frameWidget(), doc) != 1) return;
  const int slot = doc.patternCount;
  SendCommand(frame.frameWidget(), cmd::NewPattern);
  if (doc.patternCount == slot) {
    // New pattern was refused (message 22): left in the free slot, the copy would turn up in the next
    // pattern that is meant to start empty.
    doc.store.ClearPattern(slot);
    doc.SetTitle(slot, kUntitled);
    doc.modified = wasModified;
    return;
  }
  doc.modified = true;
}

void BlankPatternCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  const int current = CurrentPatternInUse(doc);
  if (current < 0) return;
  if (!AskWarning(frame, QString::fromLatin1(kBlankQuestion.data(), kBlankQuestion.size()))) return;
  BlankCurrentPattern(doc);
  RepaintPattern(frame, current);
  doc.modified = true;
}

void DeletePatternCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  const int current = CurrentPatternInUse(doc);
  if (current < 0) return;
  if (!AskWarning(frame, QString::fromLatin1(DeleteQuestion(doc).c_str()))) return;
  // The step takes in the window's closing too, so that Undo can open it again.
  DocumentEdit edit(doc, "Delete Pattern", kPartStore | kPartTitles | kPartSong | kPartCounters);
  PatternWindow* doomed = frame.PatternWindowAt(current);
  const auto deletion = DeleteCurrentPattern(doc, doomed != nullptr);
  if (!deletion) return;
  // The windows above move down with their patterns before the deleted one goes: destroying it
  // activates another window, which must already carry its new number.
  frame.ForgetPatternWindow(current);
  for (int old = current + 1; old < deletion->oldPatternCount; ++old)
    frame.MovePatternWindow(old, deletion->NewIndexOf(old));
  frame.DestroyPatternWindow(doomed);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
  // The song's entries took the new numbers of their patterns.
  if (deletion->songChanged) frame.SendToToolWindow(frame.songWindow, cmd::Refill);
}

void PurgeCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::unique_ptr<QWidget> notice = ShowPurgingNotice(frame.frameWidget());
  frame.CloseAllPatternWindows();
  if (PurgePatterns(doc) == 0) {
    // Pattern 1's window opens all the same; counted out, whatever was drawn into it would be
    // neither listed nor saved.
    doc.patternCount = 1;
    doc.nextPatternNumber = 2;
  }
  doc.openPatternWindows = 0;
  frame.OpenPatternWindow(1);
  notice.reset();
  doc.modified = true;
  QApplication::restoreOverrideCursor();
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
  frame.SendToToolWindow(frame.songWindow, cmd::Refill);
}

void ArmClearBeat(FrameServices& frame) {
  frame.pendingClick().clearBeat = true;
  ShowPrompt(frame, ClickPrompt::ClearBeat);
}

void ArmClearLine(FrameServices& frame) {
  frame.pendingClick().clearLine = true;
  ShowPrompt(frame, ClickPrompt::ClearLine);
}

void ArmAutoGenerator(FrameServices& frame) {
  frame.pendingClick().autoFill = true;
  ShowPrompt(frame, ClickPrompt::AutoFill);
}

void CopyLineCommand(FrameServices& frame, bool move) {
  Document& doc = frame.doc();
  const int current = CurrentPatternInUse(doc);
  if (current < 0) return;
  if (!RunCopyLineDialog(frame.frameWidget(), doc, move)) return;
  RepaintPattern(frame, current);
  doc.modified = true;
}

void DivBeatCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  if (!RunDivisionDialog(frame.frameWidget(), doc)) return;
  for (int i = 0; i < doc.patternCount && i < kMaxPatterns; ++i) RepaintPattern(frame, i);
  doc.modified = true;
}

void TempoCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  RunTempoDialog(frame);
  frame.SetTempoField(doc.tempo);
}

void TimeBaseCommand(FrameServices& frame) {
  RunTimeBaseDialog(frame.frameWidget(), frame.doc());
}

bool ServePendingGridClick(FrameServices& frame, PatternWindow& clicked, int line, int step) {
  PendingClickOps& pending = frame.pendingClick();
  if (!pending.Any()) return false;
  Document& doc = frame.doc();
  switch (ServeGridClick(doc, pending, line, step)) {
    case GridClickAction::ToggleHit:
      return false;
    case GridClickAction::ClearBeat:
      DestroyClickPrompt(frame.frameWidget(), ClickPrompt::ClearBeat);
      break;
    case GridClickAction::ClearLine:
      DestroyClickPrompt(frame.frameWidget(), ClickPrompt::ClearLine);
      break;
    case GridClickAction::AutoFill: {
      DestroyClickPrompt(frame.frameWidget(), ClickPrompt::AutoFill);
      // The dialog opens on the loudness the control bar shows, as a click would write it.
      doc.loudness = static_cast<std::int16_t>(frame.CheckedLoudness(doc.loudness));
      RunAutoFillDialog(&clicked, doc, line, doc.loudness, SharedAutoFillRandom());
      break;
    }
  }
  RepaintPattern(frame, CurrentIndex(doc));
  doc.modified = true;
  return true;
}

}  // namespace kv
