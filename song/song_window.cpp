/*
 * Shows the song and the patterns in two lists and turns button commands into song edits and
 * playback calls. Add, Insert and Delete pass the selected rows to the song editing functions;
 * after a change they refill the window and then select again, because a refill puts both lists
 * back on row 0. songPlayEntry_ is the position being played: Play() sets it, WMU_SONG_STEP moves
 * it on by one and WMU_SONG_ENTRY replaces it with the position in the message.
 */
#include "song/song_window.h"

#include <algorithm>

#include "app/frame_services.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "pattern/playback.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/window_messages.h"
#include "song/song_edit.h"
#include "song/tool_window.h"

namespace kv {

namespace {

constexpr int kWidthUnits = 190;
constexpr int kHeightUnits = 130;

const ControlRow kControls[] = {
    {"", kSongPositionList, "listbox", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS, 12, 36, 78, 73},
    {"", kSongPatternList, "listbox", WS_BORDER | WS_VSCROLL, 109, 69, 73, 40},
    {"Insert", kSongInsert, "button", WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 113, 21, 34, 10},
    {"Delete", kSongDelete, "button", WS_TABSTOP | BS_PUSHBUTTON, 150, 5, 34, 10},
    {"Add", kSongAdd, "button", WS_TABSTOP | BS_PUSHBUTTON, 113, 5, 34, 10},
    {"ClipCopy", kSongClipCopy, "button", WS_TABSTOP | BS_PUSHBUTTON, 150, 21, 34, 10},
    {"Song Vector:", 11000, "static", SS_LEFT, 13, 25, 71, 8},
    {"Pattern Selection:", 11001, "static", SS_LEFT, 110, 60, 71, 8},
    {"Play Song", kSongPlay, "ZkCtrl", WS_TABSTOP, 15, 5, 14, 13},
    {"Stop Song", kSongStop, "ZkCtrl", WS_TABSTOP, 29, 5, 14, 13},
    {"Back to Start", kSongBackToStart, "ZkCtrl", WS_TABSTOP, 43, 5, 14, 13},
    {"Filled Measures:", kSongFilledMeasures, "static", SS_LEFT, 110, 38, 71, 8},
    {"Free  Measures:", kSongFreeMeasures, "static", SS_LEFT, 110, 44, 71, 8},
};

}  // namespace

SongWindow::SongWindow(FrameServices& frame) : frame_(frame) {
  SetWindowClass(this, "Song");
  setObjectName("Song");
  setWindowTitle("Song");
  const LayoutUnits u = frame.units();
  CreateControls(this, kControls, u.unitX, u.unitY);
  // The controls must exist before they get their font, and the font must be set before
  // FillSongWindow measures the tab stops with it.
  ApplyToolWindowLook(this, u);
  LabelControl(this, 11000, kSongPositionList);
  LabelControl(this, 11001, kSongPatternList);
  FillSongWindow();
}

Document& SongWindow::doc() const {
  return frame_.doc();
}

QListWidget* SongWindow::positionList() const {
  return qobject_cast<QListWidget*>(FindControl(this, kSongPositionList));
}

QListWidget* SongWindow::patternList() const {
  return qobject_cast<QListWidget*>(FindControl(this, kSongPatternList));
}

void SongWindow::FillSongWindow() {
  const Document& d = doc();
  QListWidget* patterns = patternList();
  QListWidget* positions = positionList();
  if (!patterns || !positions) return;
  patterns->clear();
  for (int i = 0; i < std::min(d.patternCount, kMaxPatterns); ++i)
    patterns->addItem(QString::fromStdString(SongPatternRow(d, i)));
  SelectRow(patterns, 0);

  positions->clear();
  SetTabStopsInDialogUnits(positions, {4, 20});
  const int length = SongLength(d);
  for (int i = 0; i < length; ++i) positions->addItem(QString::fromStdString(SongPositionRow(d, i)));
  SelectRow(positions, 0);

  // An empty song gives -1 here.
  songLastIndex_ = length - 1;
  SetControlText(this, kSongFilledMeasures, QString::fromStdString(FilledMeasuresText(length)));
  SetControlText(this, kSongFreeMeasures, QString::fromStdString(FreeMeasuresText(length)));
}

void SongWindow::Play() {
  Document& d = doc();
  // A 0 in the first place means an empty song. This is tested before playbackOn, so the message
  // appears even while something plays.
  if (d.songVector[0] == 0) {
    frame_.ShowMessage(kMessageNoSong);
    return;
  }
  // The engine would refuse a second playback anyway; touching the buffer or the play entry now
  // would only disturb the song that is playing.
  if (d.playbackOn) return;
  // The flag, the buffer and the start position are all set before StartPlayback is called; a
  // refused start takes the flag back.
  d.songModeOn = true;
  PrepareSongPlayBuffer(d);
  songPlayEntry_ = SongPlayStart(d, SelectedRow(positionList()));
  if (!StartPlayback(d, PLAY_SONG, static_cast<std::int16_t>(songPlayEntry_))) d.songModeOn = false;
}

void SongWindow::Stop() {
  KVSTOPPLAY();
  // Clearing the flag lets the next Play() get past its playbackOn check.
  doc().playbackOn = false;
}

void SongWindow::Add() {
  Document& d = doc();
  // Read before the refill, which clears the list and would lose the user's choice.
  const int pattern = SelectedRow(patternList());
  const SongEditResult r = AppendSongPosition(d, pattern);
  if (r.message) frame_.ShowMessage(r.message);
  if (!r.changed) return;
  FillSongWindow();
  SelectRow(positionList(), r.position);
  SelectRow(patternList(), pattern);
}

void SongWindow::Insert() {
  Document& d = doc();
  const int pattern = SelectedRow(patternList());
  const SongEditResult r = InsertSongPosition(d, SelectedRow(positionList()), pattern);
  if (r.message) frame_.ShowMessage(r.message);
  if (!r.changed) return;
  FillSongWindow();
  // With the new position selected, a repeated Insert goes in behind it, so patterns enter the
  // song in the order they are chosen.
  SelectRow(positionList(), r.position);
  SelectRow(patternList(), pattern);
}

void SongWindow::Delete() {
  const SongEditResult r = DeleteSongPosition(doc(), SelectedRow(positionList()));
  if (!r.changed) return;
  FillSongWindow();
  // Deleting row 2 of three rows leaves rows 0 and 1, so nothing is selected and a further Delete
  // gets -1 and does nothing.
  SelectRow(positionList(), r.position);
}

void SongWindow::SongStep() {
  // Counts from the stored position, not from the selected row, so a click in the list during
  // playback does not shift the steps that follow. Past the last row the selection is simply
  // cleared.
  SongAt(songPlayEntry_ + 1);
}

void SongWindow::SongAt(int entry) {
  songPlayEntry_ = entry;
  SelectRow(positionList(), songPlayEntry_);
}

void SongWindow::OnCommand(int id) {
  switch (id) {
    case kSongPlay:
      Play();
      break;
    case kSongStop:
      Stop();
      break;
    case kSongBackToStart:
      // Moves the selection only: a running playback goes on, and its next step selects the played
      // position again.
      SelectRow(positionList(), 0);
      break;
    case kSongClipCopy:
      PostCommand(frame_.frameWidget(), cmd::CopySong);
      break;
    case kSongAdd:
      Add();
      break;
    case kSongInsert:
      Insert();
      break;
    case kSongDelete:
      Delete();
      break;
    case cmd::Refill:
      // Operations that rewrite the song elsewhere (a pattern deleted) can show it at once.
      FillSongWindow();
      break;
    default:
      break;
  }
}

bool SongWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m));
    if (m->message == WMU_SONG_STEP) SongStep();
    // wParam carries the song position counted from 0, the same as a row of the list.
    if (m->message == WMU_SONG_ENTRY) SongAt(static_cast<int>(m->wParam));
    return true;
  }
  return QWidget::event(e);
}

SongWindow* CreateSongWindow(FrameServices& frame) {
  auto* window = new SongWindow(frame);
  const LayoutUnits u = frame.units();
  const int width = kWidthUnits * u.unitX;
  const int height = kHeightUnits * u.unitY;
  const QRect client = frame.mdiClientScreenRect;
  // Right-aligned with a gap of 5 pixels: for a client 1000 wide at x 0 and a unitX of 2, the
  // width is 380 and x is 615.
  AddToolWindow(frame, window, "SONG", QRect(client.x() + client.width() - width - 5, 0, width, height));
  WhenToolWindowActivated(frame, window, [window] { window->FillSongWindow(); });
  return window;
}

}  // namespace kv
