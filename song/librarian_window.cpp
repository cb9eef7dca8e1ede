/*
 * Shows the patterns of a second project file and moves a chosen one into the open document,
 * either for a trial play or for good. Commands arrive as window messages and are dispatched by
 * id. Viewing fills library_, which the other actions check before they copy a pattern into the
 * slot just past the document's last one. A trial play holds that slot through auditionSlot_ until
 * playback stops, whether from here or elsewhere, and then the slot is cleared. Import and
 * audition both do nothing while playback is on.
 */
#include "song/librarian_window.h"

#include <algorithm>

#include <QMouseEvent>

#include "app/frame_services.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "pattern/playback.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"

namespace kv {

namespace {

// Both sizes are in layout units; CreateLibrarianWindow multiplies them by the frame's unitX and
// unitY, so 193 units at 2 pixels each give 386 pixels.
constexpr int kWidthUnits = 193;
constexpr int kHeightUnits = 188;

const ControlRow kControls[] = {
    {"&View File", kLibViewFile, "button", WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 115, 26, 49, 14},
    {"&Import", kLibImport, "button", WS_TABSTOP | BS_PUSHBUTTON, 115, 44, 49, 14},
    {"&Audition", kLibAudition, "button", WS_TABSTOP | BS_PUSHBUTTON, 115, 62, 49, 14},
    {"&Stop Audit.", kLibStopAudition, "button", WS_TABSTOP | BS_PUSHBUTTON, 115, 80, 49, 14},
    {"", kLibList, "listbox", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY, 7, 19, 98, 155},
    {"Division:", 11000, "static", SS_LEFT, 115, 110, 25, 14},
    {"Beat/measure:", 11001, "static", SS_LEFT, 115, 118, 45, 14},
    {"Total Patterns:", 11002, "static", SS_LEFT, 115, 126, 55, 14},
    {"Drum Kit:", 11004, "static", SS_LEFT, 115, 134, 35, 14},
    {"Tempo:", 11003, "static", SS_LEFT, 115, 150, 25, 14},
    {"", kLibDivisions, "static", SS_RIGHT, 170, 110, 15, 14},
    {"", kLibBeats, "static", SS_RIGHT, 170, 118, 15, 14},
    {"", kLibPatternCount, "static", SS_RIGHT, 170, 126, 15, 10},
    {"", kLibKitName, "static", SS_RIGHT, 140, 134, 45, 14},
    {"", kLibTempo, "edit", WS_BORDER | ES_LEFT, 170, 150, 15, 9},
};

FileDialogOptions ViewFileOptions() {
  return FileOptions(false, "View a Librarian", "Kelvorama Professional file (*.kvp)", "kvp");
}

}  // namespace

// The controls must exist before the calls below them, which look them up by id to name them, pair
// them with their labels or install the event filter.
LibrarianWindow::LibrarianWindow(FrameServices& frame) : frame_(frame) {
  SetWindowClass(this, "Librarian");
  setObjectName("Librarian");
  setWindowTitle(QString::fromLatin1(kNoLibraryTitle.data(), static_cast<int>(kNoLibraryTitle.size())));
  const LayoutUnits u = frame.units();
  CreateControls(this, kControls, u.unitX, u.unitY);
  ApplyToolWindowLook(this, u);
  NameControl(this, kLibList, "Library Patterns");
  MakeReadout(this, 11000, kLibDivisions);
  MakeReadout(this, 11001, kLibBeats);
  MakeReadout(this, 11002, kLibPatternCount);
  MakeReadout(this, 11004, kLibKitName);
  LabelControl(this, 11003, kLibTempo);
  if (QWidget* stop = stopButton()) stop->installEventFilter(this);
  // Every stop is announced to the frame; an audition stopped elsewhere (the pattern window's or
  // the song window's stop) must still give its slot back.
  frame.frameWidget()->installEventFilter(this);
}

LibrarianWindow::~LibrarianWindow() {
  // The engine reads auditionPattern_: it must not outlive this window's audition.
  if (auditionSlot_) KVSTOPPLAY();
}

Document& LibrarianWindow::doc() const {
  return frame_.doc();
}

QListWidget* LibrarianWindow::list() const {
  return qobject_cast<QListWidget*>(FindControl(this, kLibList));
}

QWidget* LibrarianWindow::stopButton() const {
  return FindControl(this, kLibStopAudition);
}

void LibrarianWindow::FillLibrarian() {
  QListWidget* rows = list();
  if (!rows) return;
  rows->clear();
  SetTabStopsInDialogUnits(rows, {5, 20});
  // LibraryRow indexes the names array by i, so the loop is held to kMaxPatterns even if the count
  // were larger. The count is the highest pattern number plus one: a highest pattern of 6 gives
  // seven rows, 0 to 6.
  for (int i = 0; i < std::clamp(library_.patternCount, 0, kMaxPatterns); ++i)
    rows->addItem(QString::fromStdString(LibraryRow(library_, i)));
  SelectRow(rows, 0);
  SetControlText(this, kLibDivisions, QString::number(library_.divisions));
  SetControlText(this, kLibBeats, QString::number(library_.beats));
  SetControlText(this, kLibPatternCount, QString::number(library_.patternCount));
  SetControlText(this, kLibTempo, QString::number(library_.tempo));
  SetControlText(this, kLibKitName, QString::fromStdString(library_.kitName));
}

// A cancelled dialog or a failed read leaves the previous library, list and title in place,
// because library_ is written only after the file has passed its checks.
void LibrarianWindow::ViewFile() {
  const auto path = RunFileDialog(this, ViewFileOptions());
  if (!path) return;
  const LibraryViewResult r = ViewLibraryFile(library_, path->toStdString());
  if (!r.ok) {
    // A failure carries either a message number, shown by the frame, or a ready-made text in
    // refusal, used for a measure that cannot be played.
    if (r.message)
      frame_.ShowMessage(r.message);
    else
      ShowMessageBox(this, QString::fromStdString(r.refusal), "Kelvorama Professional", BoxButtons::Ok,
                     BoxIcon::Exclamation);
    return;
  }
  setWindowTitle(QString::fromStdString(LibraryTitle(library_.path)));
  FillLibrarian();
}

void LibrarianWindow::Import() {
  Document& d = doc();
  if (d.playbackOn) return;
  if (const int refusal = LibraryRefusal(library_, d)) {
    frame_.ShowMessage(refusal);
    return;
  }
  const int selection = SelectedRow(list());
  if (selection < 0 || selection >= library_.patternCount) return;
  bool recalculate = false;
  // Divisions and beats are compared separately, so a 4 by 3 library against a 3 by 4 document
  // asks too, although both have 12 steps. Anything but OK abandons the import before the document
  // is touched.
  if (NeedsRecalculation(library_, d)) {
    const QString question =
        QString::fromLatin1(kRecalculateQuestion.data(), static_cast<int>(kRecalculateQuestion.size()));
    if (ShowMessageBox(this, question, "Warning", BoxButtons::OkCancel, BoxIcon::Question) != IDOK) return;
    recalculate = true;
  }
  librarySelection_ = selection;
  const LibraryCopyResult r = ImportLibraryPattern(d, library_, selection, recalculate);
  if (!r.ok) {
    if (r.message) frame_.ShowMessage(r.message);
    return;
  }
  // The import has already raised the pattern count, so the refilled list includes the new pattern
  // when its window comes up.
  frame_.SendToToolWindow(frame_.patternListWindow, cmd::Refill);
  BringUpToolWindow(frame_, frame_.patternListWindow);
}

void LibrarianWindow::Audition() {
  Document& d = doc();
  if (d.playbackOn) return;
  if (const int refusal = LibraryRefusal(library_, d)) {
    frame_.ShowMessage(refusal);
    return;
  }
  const int selection = SelectedRow(list());
  // Recorded even when nothing is selected; CopyLibraryPattern then fails without a message and
  // the audition ends silently.
  librarySelection_ = selection;
  const LibraryCopyResult r = CopyLibraryPattern(d, library_, selection);
  if (!r.ok) {
    if (r.message) frame_.ShowMessage(r.message);
    return;
  }
  // Reached only after a successful copy, so a refused audition leaves song mode as it was.
  d.songModeOn = false;
  // The slot number must be stored before StartPlayback, which is handed the address of this
  // member rather than the number.
  auditionPattern_.store(static_cast<std::int16_t>(r.slot));
  auditionSlot_ = r.slot;
  const PlaybackTiming timing{library_.divisions, AuditionTempo(library_), library_.beats};
  if (!StartPlayback(d, PLAY_PATTERN, &auditionPattern_, timing, 0)) {
    // Nothing plays it: the slot is unused again at once.
    AuditionEnded();
    return;
  }
  SteerMouseToStop();
}

void LibrarianWindow::StopAudition() {
  Document& d = doc();
  if (!d.playbackOn) return;
  // Returns once the engine's timer has ended, so the slot is no longer read when it is emptied.
  KVSTOPPLAY();
  d.playbackOn = false;
  AuditionEnded();
}

// Can safely run twice for one stop: the second call finds no slot and no grab. ClearAuditionSlot
// skips a slot below the pattern count, so a real pattern is not emptied.
void LibrarianWindow::AuditionEnded() {
  if (auditionSlot_) ClearAuditionSlot(doc(), *auditionSlot_);
  auditionSlot_.reset();
  if (QWidget* stop = stopButton(); stop && QWidget::mouseGrabber() == stop) stop->releaseMouse();
}

// The grab sends the next click to the stop button wherever the pointer is, and the focus lets the
// keyboard reach it.
void LibrarianWindow::SteerMouseToStop() {
  QWidget* stop = stopButton();
  if (!stop) return;
  stop->grabMouse();
  stop->setFocus();
}

void LibrarianWindow::OnCommand(int id) {
  switch (id) {
    case kLibViewFile:
      ViewFile();
      break;
    case kLibImport:
      Import();
      break;
    case kLibAudition:
      Audition();
      break;
    case kLibStopAudition:
      StopAudition();
      break;
    default:
      break;
  }
}

// Window messages end here even when no command matches; other events go on to QWidget.
bool LibrarianWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m));
    return true;
  }
  return QWidget::event(e);
}

bool LibrarianWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == frame_.frameWidget()) {
    // Stops of ordinary playback are announced as well; without a held slot there is nothing to
    // give back.
    if (const WindowMessage* m = AsWindowMessage(e); m && m->message == WMU_PLAY_STOPPED && auditionSlot_)
      AuditionEnded();
  } else if (watched == stopButton() && e->type() == QEvent::MouseButtonRelease) {
    // As a button that was given the capture: the next click ends it, wherever it lands.
    if (QWidget::mouseGrabber() == stopButton()) stopButton()->releaseMouse();
  }
  // The events are only observed, so the frame and the button still handle them.
  return false;
}

// The grab ends with one click, so a left press on the window's own surface during playback takes
// it again.
void LibrarianWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && doc().playbackOn) SteerMouseToStop();
  QWidget::mousePressEvent(e);
}

LibrarianWindow* CreateLibrarianWindow(FrameServices& frame) {
  auto* window = new LibrarianWindow(frame);
  const LayoutUnits u = frame.units();
  const int width = kWidthUnits * u.unitX;
  const QRect client = frame.mdiClientScreenRect;
  // Centred across the client: with a left edge of 0, a width of 1000 and a window of 386, x is
  // 500 - 193 = 307.
  AddToolWindow(frame, window, "LIBRARIAN",
                QRect((client.x() + client.width()) / 2 - width / 2, 10, width, kHeightUnits * u.unitY));
  return window;
}

}  // namespace kv
