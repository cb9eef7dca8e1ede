/*
 * Fills a list box and three counters from the document, and turns a selected row into a pattern
 * window that is brought back or newly opened. Commands arrive as WM_COMMAND messages through
 * event() and OnCommand(); a double click is turned into the button's command, so both ways end in
 * Retrieve(). The rows are a copy of the document's state, which is why they are refilled on
 * activation, on cmd::Refill and after a pattern window is opened.
 */
#include "song/pattern_list_window.h"

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/frame_services.h"
#include "document/commands.h"
#include "pattern/pattern_ops.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/system_resources.h"
#include "platform/window_messages.h"
#include "song/list_rows.h"
#include "song/tool_window.h"

namespace kv {

namespace {

constexpr int kWidthUnits = 121;
constexpr int kHeightUnits = 188;

const ControlRow kControls[] = {
    {"", kPatListList, "listbox", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY, 7, 25, 98, 124},
    {"&Retrieve Pattern", kPatListRetrieve, "button", BS_PUSHBUTTON, 25, 155, 56, 14},
    {"Patterns in use:", 12000, "static", SS_LEFT, 7, 1, 71, 8},
    {"Total Patterns in file:", 12001, "static", SS_LEFT, 7, 7, 100, 8},
    {"Free Patterns:", 12002, "static", SS_LEFT, 7, 13, 71, 8},
    {"", kPatListInUse, "static", SS_RIGHT, 85, 1, 20, 8},
    {"", kPatListTotal, "static", SS_RIGHT, 85, 7, 20, 8},
    {"", kPatListFree, "static", SS_RIGHT, 85, 13, 20, 8},
};

}  // namespace

PatternListWindow::PatternListWindow(FrameServices& frame) : frame_(frame) {
  SetWindowClass(this, "PatList");
  setObjectName("PatList");
  setWindowTitle("Pattern List");
  const LayoutUnits u = frame.units();
  CreateControls(this, kControls, u.unitX, u.unitY);
  // Sets the font on the controls that exist by now, so it follows CreateControls; FillPatternList
  // comes later still, because its tab stops are measured in the list's font.
  ApplyToolWindowLook(this, u);
  NameControl(this, kPatListList, "Patterns");
  MakeReadout(this, 12000, kPatListInUse);
  MakeReadout(this, 12001, kPatListTotal);
  MakeReadout(this, 12002, kPatListFree);
  FillPatternList();
}

Document& PatternListWindow::doc() const {
  return frame_.doc();
}

QListWidget* PatternListWindow::list() const {
  return qobject_cast<QListWidget*>(FindControl(this, kPatListList));
}

void PatternListWindow::FillPatternList() {
  const Document& d = doc();
  QListWidget* rows = list();
  if (!rows) return;
  rows->clear();
  SetTabStopsInDialogUnits(rows, {5, 20});
  // The clamp keeps the title lookups inside the pattern slots; the counters below show the
  // document's count as it is.
  const int patterns = std::clamp(d.patternCount, 0, kMaxPatterns);
  for (int i = 0; i < patterns; ++i) rows->addItem(QString::fromStdString(PatternListRow(i, d.Title(i))));
  // Row 0 is the fallback for a current pattern that has no row. An empty list ends up without a
  // selection.
  SelectRow(rows, 0);
  SetControlText(this, kPatListInUse, QString::number(d.openPatternWindows));
  SetControlText(this, kPatListTotal, QString::number(d.patternCount));
  SetControlText(this, kPatListFree, QString::number(kMaxPatterns - d.patternCount));
  const int current = d.currentPattern.load();
  if (current >= 0 && current < patterns) SelectRow(rows, current);
}

void PatternListWindow::Retrieve() {
  Document& d = doc();
  if (d.patternCount <= 0) return;
  const int row = SelectedRow(list());
  // The list can be older than the document, so the row is checked against the present count; -1,
  // for no selection, stops here too.
  if (row < 0 || row >= std::min(d.patternCount, kMaxPatterns)) return;
  if (PatternWindow* window = frame_.PatternWindowAt(row)) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
      if (sub->isMinimized())
        sub->showNormal();
      else
        frame_.mdiClient()->setActiveSubWindow(sub);
    }
    // Bringing back an existing window returns before the resource check, which concerns new
    // windows.
    return;
  }
  if (FreeSystemResourcesPercent() < kMinFreeResourcesPercent) {
    frame_.ShowMessage(kMessageLowResources);
    return;
  }
  // The window and the pattern field are given the number counted from 1, the document the index:
  // row 4 is passed on as 5 and stored as 4.
  frame_.OpenPatternWindow(row + 1);
  d.currentPattern.store(static_cast<std::int16_t>(row));
  frame_.SetPatternField(row + 1);
  // The window just opened counts among the patterns in use at once.
  FillPatternList();
}

void PatternListWindow::OnCommand(int id, int notification) {
  switch (id) {
    case kPatListList:
      if (notification == LBN_DBLCLK) SendCommand(this, kPatListRetrieve);
      break;
    case kPatListRetrieve:
      Retrieve();
      break;
    case cmd::Refill:
      FillPatternList();
      break;
    default:
      break;
  }
}

bool PatternListWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m), CommandNotification(*m));
    return true;
  }
  return QWidget::event(e);
}

PatternListWindow* CreatePatternListWindow(FrameServices& frame) {
  auto* window = new PatternListWindow(frame);
  const LayoutUnits u = frame.units();
  const QRect client = frame.mdiClientScreenRect;
  const int bottom = client.y() + client.height();
  AddToolWindow(frame, window, "PATTERNLIST",
                QRect(client.x() + 10, bottom / 8, kWidthUnits * u.unitX, kHeightUnits * u.unitY));
  // Must follow AddToolWindow: restoring from the icon is noticed only if the window already has
  // its sub-window here.
  WhenToolWindowActivated(frame, window, [window] { window->FillPatternList(); });
  return window;
}

}  // namespace kv
