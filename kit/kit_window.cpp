/*
 * Shows the document's kit and writes edits back to it, keeping no copy of the table, just the
 * entry being edited, the name last shown and the path last loaded. Control messages enter through
 * event, which hands WM_COMMAND to OnCommand, and from there reach the load, save, convert and
 * store methods. currentKitEntry_ ties the two edit fields to a line, so it has to change together
 * with their text. Loading a kit or storing an entry also posts KitChanged to the frame.
 */
#include "kit/kit_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QSignalBlocker>

#include "app/frame_services.h"
#include "document/commands.h"
#include "kit/kit_conversion_dialog.h"
#include "kit/kit_file.h"
#include "platform/classic_look.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/fonts.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"

namespace kv {

namespace {

// Order matters here: both captions have id -1, and the constructor labels the list with the first
// of them, so "Instruments" must stay ahead of "Keys".
const ControlRow kKitControls[] = {
    {"", kKitList, "listbox", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOTIFY, 14, 38, 110, 68},
    {"", kKitNameEdit, "edit", WS_BORDER | WS_TABSTOP | ES_LEFT, 14, 9, 52, 12},
    {"", kKitKeyEdit, "edit", WS_BORDER | WS_TABSTOP | ES_LEFT, 86, 9, 15, 12},
    {"Instruments", -1, "static", WS_GROUP | SS_LEFT, 14, 28, 56, 8},
    {"Keys", -1, "static", WS_GROUP | SS_LEFT, 85, 28, 25, 8},
    {"Load", kKitLoadButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 133, 38, 50, 12},
    {"Save as...", kKitSaveAsButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 133, 53, 50, 12},
    {"Set as Default", kKitSetDefaultButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 133, 68, 50, 12},
    {"Convert D/K", kKitConvertButton, "button", WS_TABSTOP | BS_PUSHBUTTON, 133, 83, 50, 12},
};

// The two columns under "Instruments" and "Keys", in dialog units of the list's font.
constexpr int kNameTabStop = 5;
constexpr int kKeyTabStop = 70;

// Window size in layout units; CreateKitWindow multiplies it by the frame's unit sizes to get
// pixels.
constexpr int kWidthUnits = 190;
constexpr int kHeightUnits = 140;

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

FileDialogOptions KitFileOptions(bool save) {
  return FileOptions(save, save ? "Save As File" : "Load an instrument file", "Drum Kit file (*.kbr)", "kbr");
}

}  // namespace

KitWindow::KitWindow(FrameServices& frame) : frame_(frame) {
  SetWindowClass(this, "Inst");
  setObjectName("Inst");
  // The application-workspace colour, as the MDI client shows it.
  ApplyClassicLook(this, kClassicWorkspace);

  const LayoutUnits u = frame.units();
  CreateControls(this, kKitControls, u.unitX, u.unitY);
  LabelControl(this, -1, kKitList);  // "Instruments", the first caption
  NameControl(this, kKitNameEdit, "Instrument Name");
  NameControl(this, kKitKeyEdit, "Key");
  if (QListWidget* l = list()) {
    // A horizontal unit is a quarter of the average character width. With a width of 6 pixels the
    // stops fall at 5 * 6 / 4 = 7 and 70 * 6 / 4 = 105, rounded down.
    const int base = AverageCharWidth(QFontMetrics(l->font()));
    SetListTabStops(l, {kNameTabStop * base / 4, kKeyTabStop * base / 4});
  }

  // Set directly, since no earlier name exists to compare with. kitFromDisk_ stays false, so Set
  // as Default is refused until a kit is loaded through this window.
  shownKitName_ = doc().KitName();
  setWindowTitle("Drum Kit - " + Latin1(shownKitName_));
  FillList();
  ShowEntry(0);
  if (QListWidget* l = list()) {
    const QSignalBlocker blocker(l);
    l->setCurrentRow(0);
  }
  currentKitEntry_ = 0;
  if (QLineEdit* e = nameEdit()) e->selectAll();
}

Document& KitWindow::doc() const {
  return frame_.doc();
}

QListWidget* KitWindow::list() const {
  return qobject_cast<QListWidget*>(FindControl(this, kKitList));
}
QLineEdit* KitWindow::nameEdit() const {
  return qobject_cast<QLineEdit*>(FindControl(this, kKitNameEdit));
}
QLineEdit* KitWindow::keyEdit() const {
  return qobject_cast<QLineEdit*>(FindControl(this, kKitKeyEdit));
}

void KitWindow::SetKitWindowTitle(const std::string& name) {
  // Compared before shownKitName_ is overwritten, or a change of name would go unnoticed. The same
  // name again, as on a plain refill, keeps the flag.
  if (name != shownKitName_) kitFromDisk_ = false;
  shownKitName_ = name;
  setWindowTitle("Drum Kit - " + Latin1(name));
}

void KitWindow::FillList() {
  QListWidget* l = list();
  if (!l) return;
  // Filling the list is not a selection by the user: it must not reach the window as one.
  const QSignalBlocker blocker(l);
  l->clear();
  for (int line = 0; line < kLines; ++line) l->addItem(Latin1(KitListRowText(doc().kit, line)));
}

// Fills the fields but does not move currentKitEntry_. Callers set it to the same line, because
// StoreName and StoreKey write to that entry.
void KitWindow::ShowEntry(int line) {
  SetControlText(this, kKitNameEdit, Latin1(doc().kit.Name(line)));
  SetControlText(this, kKitKeyEdit, QString::number(doc().kit.Key(line)));
}

void KitWindow::RefreshRow(int line) {
  QListWidget* l = list();
  // item() is null for a row the list does not have, so an unfilled list or a line out of range is
  // ignored.
  if (!l || !l->item(line)) return;
  // The row is rewritten in place, so the entry being edited stays selected.
  const QSignalBlocker blocker(l);
  l->item(line)->setText(Latin1(KitListRowText(doc().kit, line)));
}

void KitWindow::FillKitWindow() {
  SetKitWindowTitle(doc().KitName());
  FillList();
  ShowEntry(0);
  if (QListWidget* l = list()) {
    const QSignalBlocker blocker(l);
    l->setCurrentRow(0);
  }
  currentKitEntry_ = 0;
  if (QLineEdit* e = nameEdit()) e->selectAll();
}

void KitWindow::Load() {
  const auto path = RunFileDialog(this, KitFileOptions(false));
  if (path) LoadFrom(path->toStdString());
}

bool KitWindow::LoadFrom(const std::string& file) {
  // A file that cannot be read changes nothing: the kit keeps its name and path as well.
  if (!LoadKitIntoDocument(doc(), file)) {
    frame_.ShowMessage(1);
    return false;
  }
  kitPath_ = file;
  PostCommand(frame_.frameWidget(), cmd::KitChanged);
  FillKitWindow();
  // Must come after FillKitWindow: a new kit name makes SetKitWindowTitle clear the flag, and Set
  // as Default would then refuse the kit just loaded.
  kitFromDisk_ = true;
  return true;
}

void KitWindow::SaveAs() {
  const auto path = RunFileDialog(this, KitFileOptions(true));
  if (!path) return;
  const std::string file = path->toStdString();
  // The kit takes the file's name only once the file holds the kit.
  if (!WriteKitFile(file, doc().kit)) {
    frame_.ShowMessage(1);
    return;
  }
  doc().SetKitName(FileNameOf(file));
  // A name other than the one shown clears kitFromDisk_. kitPath_ still names the file loaded
  // earlier, so Set as Default is refused rather than pairing that path with the new name.
  SetKitWindowTitle(doc().KitName());
}

void KitWindow::SetAsDefault() {
  // Path and name are stored as a pair, so they are written only while the flag says that the kit
  // shown still goes by the loaded file's name.
  if (!kitFromDisk_) {
    frame_.ShowMessage(28);
    return;
  }
  if (!WriteDefaultKitSetting(kitPath_, doc().KitName())) frame_.ShowMessage(1);
}

void KitWindow::Convert() {
  RunKitConversionDialog(this, frame_, conversion_);
  // Runs after Cancel too, since the dialog reports no result. After a conversion that changed the
  // kit's name, this also clears kitFromDisk_.
  FillKitWindow();
}

void KitWindow::StoreName() {
  StoreKitEntryName(doc(), currentKitEntry_, ControlText(this, kKitNameEdit).toLatin1().toStdString());
  RefreshRow(currentKitEntry_);
  PostCommand(frame_.frameWidget(), cmd::KitChanged);
}

void KitWindow::StoreKey() {
  StoreKitEntryKey(doc(), currentKitEntry_, ControlText(this, kKitKeyEdit).toLatin1().toStdString());
  // The row is built from the document, not from the field, so typing "4x" shows the parsed key 4
  // in the list.
  RefreshRow(currentKitEntry_);
  PostCommand(frame_.frameWidget(), cmd::KitChanged);
}

// Buttons act on any notification code. The list and the edit fields send several, so those are
// filtered: a row change shows another entry, and losing focus stores the text.
void KitWindow::OnCommand(int id, int notification) {
  switch (id) {
    case kKitLoadButton:
      Load();
      break;
    case kKitSaveAsButton:
      SaveAs();
      break;
    case kKitSetDefaultButton:
      SetAsDefault();
      break;
    case kKitConvertButton:
      Convert();
      break;
    case kKitList:
      if (notification == LBN_SELCHANGE) {
        const int row = list() ? list()->currentRow() : -1;
        // currentRow is -1 when no row is current; the fields and currentKitEntry_ then stay as
        // they were.
        if (row >= 0 && row < kLines) {
          currentKitEntry_ = row;
          ShowEntry(row);
        }
      }
      break;
    case kKitNameEdit:
      if (notification == EN_KILLFOCUS) StoreName();
      break;
    case kKitKeyEdit:
      if (notification == EN_KILLFOCUS) StoreKey();
      break;
    case cmd::Refill:
      FillKitWindow();
      break;
    default:
      break;
  }
}

bool KitWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m), CommandNotification(*m));
    // Every window message counts as handled, including those other than WM_COMMAND, which are
    // dropped; Qt's own events go on to QWidget.
    return true;
  }
  return QWidget::event(e);
}

void KitWindow::closeEvent(QCloseEvent* e) {
  // The kit window is never destroyed by the user: closing it turns it into an icon.
  e->ignore();
  // The MDI subwindow is what gets minimized, not this inner widget. Without such a parent the
  // cast gives null and the close is simply ignored.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->showMinimized();
}

KitWindow* CreateKitWindow(FrameServices& frame) {
  auto* window = new KitWindow(frame);
  const LayoutUnits u = frame.units();
  const int width = kWidthUnits * u.unitX;
  const int height = kHeightUnits * u.unitY;
  // Placed from the client's screen rectangle as taken at start-up: at its right edge, a quarter
  // of the way down.
  const QRect client = frame.mdiClientScreenRect;
  // With a client at 0,0 of 1000 x 600 and both units at 2, the width is 380, so x is 1000 - 380 -
  // 5 = 615 and y is 600 / 4 = 150.
  AddToolWindow(frame, window, "KELVORAMA2",
                QRect(client.x() + client.width() - width - 5, (client.y() + client.height()) / 4, width, height));
  return window;
}

}  // namespace kv
