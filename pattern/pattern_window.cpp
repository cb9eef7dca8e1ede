#include "pattern/pattern_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include "app/frame_services.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "pattern/grid_keyboard.h"
#include "pattern/pattern_commands.h"
#include "pattern/pattern_edits.h"
#include "pattern/pattern_grid_accessible.h"
#include "pattern/pattern_title_dialog.h"
#include "pattern/playback.h"
#include "platform/classic_look.h"
#include "platform/controls.h"
#include "platform/controls_accessible.h"
#include "platform/fonts.h"
#include "platform/pictures.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

// The texts name the buttons for assistive tools and show as hover tips.
const ControlRow kButtons[] = {
    {"Title", cmd::Title, "ZkCtrl", WS_TABSTOP, 3, 1, 32, 16},
    {"Play", cmd::Play, "ZkCtrl", WS_TABSTOP, 20, 1, 16, 16},
    {"Record", cmd::Record, "ZkCtrl", WS_TABSTOP, 29, 1, 16, 16},
    {"Stop", cmd::Stop, "ZkCtrl", WS_TABSTOP, 38, 1, 16, 16},
};

// The keyboard's cell is framed in a colour none of the loudness fills uses.
const QColor kFocusFrame(0, 0, 255);

// The old logical font of height rowHeight: its whole cell, ascent and descent, fits the row. The
// name column it measures stays within a third of the window, so a tall narrow window (Tile) keeps
// room for its grid instead of giving it to ever larger names.
QFont GridFont(int rowHeight, int clientWidth) {
  const int widest = std::max(1, clientWidth / 3 / 18);  // average character width of the bound
  static std::map<std::pair<int, int>, QFont> fonts;
  const auto key = std::make_pair(rowHeight, widest);
  if (const auto it = fonts.find(key); it != fonts.end()) return it->second;
  QFont font = OldPixelFont("Arial", rowHeight);
  const auto fits = [widest, rowHeight](const QFont& f) {
    const QFontMetrics m(f);
    return m.height() <= rowHeight && AverageCharWidth(m) <= widest;
  };
  for (int size = rowHeight; size > 1 && !fits(font); --size) font = OldPixelFont("Arial", size - 1);
  fonts.emplace(key, font);
  return font;
}

// A cell's update rectangle: the cell, its lines and a pixel more, whatever the lines' device
// pixels round to.
QRect CellUpdateRect(const GridLayout& g, GridCell cell) {
  const CellBox box = CellInside(g, cell.line, cell.step);
  return QRect(g.gridLeft + box.left, g.gridTop + box.top, box.width, box.height).adjusted(-2, -2, 2, 2);
}

}  // namespace

PatternWindow::PatternWindow(FrameServices& frame, int patternIndex) : frame_(frame), patternIndex_(patternIndex) {
  SetWindowClass(this, "Pattern child");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Room for the names and 32 steps at rows of 8 and cells of 6 pixels: the smallest grid a click
  // still hits, whatever Cascade or Tile make of the window.
  setMinimumSize(320, 240);
  const LayoutUnits u = frame.units();
  CreateControls(this, kButtons, u.unitX, u.unitY);
  NameControl(this, cmd::Title, "Title", "Names the pattern");
  NameControl(this, cmd::Play, "Play", "Plays the pattern over and over");
  NameControl(this, cmd::Record, "Record", "Plays the pattern and records what the MIDI keyboard plays");
  NameControl(this, cmd::Stop, "Stop", "Stops playing");
  setWindowTitle(QStringLiteral("Pattern #%1").arg(patternIndex + 1));
  InstallPatternGridAccessibility();
}

Document& PatternWindow::doc() const {
  return frame_.doc();
}

void PatternWindow::SetPatternIndex(int index) {
  patternIndex_ = index;
  setWindowTitle(Caption());
  update();
}

GridLayout PatternWindow::ComputeLayout() const {
  const int gridTop = GridTopPixels(PictureScale());
  const int rowHeight = RowHeightFor(height(), gridTop);
  const QFontMetrics metrics(GridFont(rowHeight, width()));
  return ComputeGridLayout(width(), height(), AverageCharWidth(metrics), doc().divisionsPerBeat, doc().beatsPerMeasure,
                           gridTop);
}

QString PatternWindow::Caption() const {
  return QStringLiteral("Pattern #%1  - %2")
      .arg(patternIndex_ + 1)
      .arg(QString::fromLatin1(doc().Title(patternIndex_).c_str()));
}

void PatternWindow::PaintCell(int line, int step) {
  repaint(CellUpdateRect(ComputeLayout(), {line, step}));
}

void PatternWindow::InvalidateNameColumn() {
  update(nameColumnRect_);
}

void PatternWindow::resizeEvent(QResizeEvent*) {
  update();
}

void PatternWindow::paintEvent(QPaintEvent*) {
  const QString caption = Caption();
  if (windowTitle() != caption) setWindowTitle(caption);

  QPainter p(this);
  p.fillRect(rect(), kClassicGrey);
  const GridLayout g = ComputeLayout();
  if (g.rowHeight < 1) return;
  PaintNames(p, g);
  if (g.cellWidth < 1) return;
  // The grid in device pixels: on a fractional scale, lines in logical pixels would fall between
  // device pixels and vanish or change weight from one to the next.
  const QTransform toDevice = p.deviceTransform();
  p.setWorldTransform(toDevice.inverted());
  const QPointF origin = toDevice.map(QPointF(g.gridLeft, g.gridTop));
  const QPointF end = toDevice.map(QPointF(width(), height()));
  PaintGrid(p, MapGridToDevice(g, toDevice.m11(), origin.x(), origin.y(), static_cast<int>(std::floor(end.x())),
                               static_cast<int>(std::floor(end.y()))));
}

void PatternWindow::PaintGrid(QPainter& p, const DeviceGrid& d) const {
  const int weight = d.weight, left = d.Column(0, 0), top = d.Row(0);
  p.fillRect(left, top, d.Right() - left, weight, Qt::black);
  p.fillRect(left, d.Row(25), d.Right() - left, weight, Qt::black);
  for (const int x : d.columns) p.fillRect(x, top, weight, d.Bottom() - top, Qt::black);
  // The inner lines break in the gaps between the beats.
  for (int r = 1; r <= 24; ++r)
    for (int beat = 0; beat < d.beats; ++beat) {
      const int x = d.Column(beat, 0);
      p.fillRect(x, d.Row(r), d.Column(beat, d.divisions) + weight - x, weight, Qt::black);
    }

  // The cells, filled inside their lines by loudness.
  const Document& document = doc();
  const int steps = std::min(d.divisions * d.beats, kMaxSteps);
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < steps; ++step) {
      const Rgb c = CellColour(document.store.Get(patternIndex_, line, step));
      const DeviceRect box = d.Cell(line, step);
      if (box.width > 0 && box.height > 0) p.fillRect(box.left, box.top, box.width, box.height, QColor(c.r, c.g, c.b));
    }
  // The keyboard's cell: its grid lines and the outermost pixels inside them, so the fill that
  // shows the loudness stays visible in the middle.
  if (const auto cell = focusCell()) {
    const DeviceRect box = d.Cell(cell->line, cell->step);
    const auto ring = [&p, weight](int x, int y, int w, int h) {
      if (w < 1 || h < 1) return;
      p.fillRect(x, y, w, weight, kFocusFrame);
      p.fillRect(x, y + h - weight, w, weight, kFocusFrame);
      p.fillRect(x, y, weight, h, kFocusFrame);
      p.fillRect(x + w - weight, y, weight, h, kFocusFrame);
    };
    ring(box.left - weight, box.top - weight, box.width + 2 * weight, box.height + 2 * weight);
    if (box.width >= 3 * weight && box.height >= 3 * weight) ring(box.left, box.top, box.width, box.height);
  }
}

void PatternWindow::PaintNames(QPainter& p, const GridLayout& g) {
  // The instrument names and keys, "%s \t%2d" with one tab stop at 15 average characters.
  const QFont font = GridFont(g.rowHeight, width());
  p.setFont(font);
  p.setPen(Qt::black);
  const int average = AverageCharWidth(QFontMetrics(font));
  nameColumnRect_ = QRect(0, g.gridTop, g.gridLeft, 25 * g.rowHeight);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setTabArray({static_cast<qreal>(15 * average)});
  option.setWrapMode(QTextOption::NoWrap);
  const Document& document = doc();
  for (int line = 0; line < kLines; ++line) {
    const QString text = QStringLiteral("%1 \t%2")
                             .arg(QString::fromLatin1(document.kit.Name(line).c_str()))
                             .arg(document.kit.Key(line), 2);
    p.drawText(QRectF(0, g.gridTop + line * g.rowHeight, g.gridLeft + 200, g.rowHeight), text, option);
  }
}

void PatternWindow::ReadLoudnessButtons() {
  doc().loudness = static_cast<std::int16_t>(frame_.CheckedLoudness(doc().loudness));
}

void PatternWindow::ToggleHit(int line, int step) {
  ReadLoudnessButtons();
  Document& d = doc();
  const int current = d.currentPattern.load();
  ToggleHitAt(d, current, line, step, static_cast<std::uint8_t>(d.loudness));
  PaintCell(line, step);
  AnnounceGridCellChanged(*this, line, step);
}

void PatternWindow::AuditionLine(int line) {
  ReadLoudnessButtons();
  const Document& d = doc();
  // Note On on the current channel; the engine drops it while a playback holds the device.
  KVSENDMIDIEVENT(static_cast<std::int16_t>((0x8F + d.midiChannel) % 256), d.kit.Key(line), d.loudness);
}

void PatternWindow::LeftClick(int x, int y) {
  Document& d = doc();
  d.currentPattern.store(static_cast<std::int16_t>(patternIndex_));
  const auto cell = GridHitTest(ComputeLayout(), x, y);
  if (!cell) return;
  ActivateCell(cell->line, cell->step);
}

void PatternWindow::ActivateCell(int line, int step) {
  Document& d = doc();
  if (line < 0 || line >= kLines || step < 0 || step >= std::min(d.StepsPerPattern(), kMaxSteps)) return;
  d.currentPattern.store(static_cast<std::int16_t>(patternIndex_));
  // A Clear beat, Clear a line or auto generation waiting for this click takes it instead.
  if (ServePendingGridClick(frame_, *this, line, step)) return;
  ToggleHit(line, step);
  d.modified = true;
}

std::optional<GridCell> PatternWindow::focusCell() const {
  if (!focusCell_) return std::nullopt;
  return ClampGridCell(*focusCell_, doc().StepsPerPattern());
}

QRect PatternWindow::FocusFrameRect(GridCell cell) const {
  return CellUpdateRect(ComputeLayout(), cell);
}

void PatternWindow::SetFocusCell(std::optional<GridCell> cell) {
  if (const auto old = focusCell()) update(FocusFrameRect(*old));
  focusCell_ = cell ? std::optional(ClampGridCell(*cell, doc().StepsPerPattern())) : std::nullopt;
  if (focusCell_) {
    lastFocusCell_ = *focusCell_;
    update(FocusFrameRect(*focusCell_));
  }
  AnnounceGridFocus(*this);
}

bool PatternWindow::CellKey(const QKeyEvent& e) {
  const auto move = [&]() -> std::optional<GridMove> {
    switch (e.key()) {
      case Qt::Key_Left:
        return GridMove::Left;
      case Qt::Key_Right:
        return GridMove::Right;
      case Qt::Key_Up:
        return GridMove::Up;
      case Qt::Key_Down:
        return GridMove::Down;
      default:
        return std::nullopt;
    }
  }();
  if (move) {
    // The first arrow key only puts the focus on a cell: where it was last, else the first.
    const auto cell = focusCell();
    SetFocusCell(cell ? MoveGridCell(*cell, *move, doc().StepsPerPattern()) : lastFocusCell_);
    return true;
  }
  const auto cell = focusCell();
  if (!cell) return false;
  switch (e.key()) {
    case Qt::Key_Escape:
      SetFocusCell(std::nullopt);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!e.isAutoRepeat()) ActivateCell(cell->line, cell->step);
      return true;
    default:
      return false;
  }
}

void PatternWindow::RightClick(int y) {
  if (const auto line = LineAt(ComputeLayout(), y)) AuditionLine(*line);
}

void PatternWindow::mousePressEvent(QMouseEvent* e) {
  // The mouse takes over from the keyboard's cell, so the space bar plays again.
  if (focusCell_) SetFocusCell(std::nullopt);
  // The click that activates the window only activates it.
  if (frame_.clickActivatedWindow() != this) {
    frame_.SetClickActivatedWindow(this);
    return;
  }
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) LeftClick(pos.x(), pos.y());
  if (e->button() == Qt::RightButton) RightClick(pos.y());
}

void PatternWindow::keyPressEvent(QKeyEvent* e) {
  if (CellKey(*e)) return;
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    OnCommand(doc().playbackOn ? cmd::Stop : cmd::Play);
    return;
  }
  QWidget::keyPressEvent(e);
}

void PatternWindow::OnActivated() {
  frame_.ShowPatternMenu(true);
  doc().currentPattern.store(static_cast<std::int16_t>(patternIndex_));
  frame_.SetPatternField(patternIndex_ + 1);
}

void PatternWindow::OnCommand(int id) {
  Document& d = doc();
  switch (id) {
    case cmd::Play:
      d.currentPattern.store(static_cast<std::int16_t>(patternIndex_));
      d.songModeOn = false;
      StartPlayback(d, PLAY_PATTERN);
      break;
    case cmd::Record:
      d.currentPattern.store(static_cast<std::int16_t>(patternIndex_));
      d.modified = true;
      d.songModeOn = false;
      StartPlayback(d, PLAY_RECORD);
      break;
    case cmd::Stop:
      d.currentPattern.store(static_cast<std::int16_t>(patternIndex_));
      KVSTOPPLAY();
      d.playbackOn = false;
      break;
    case cmd::Title:
      if (!RunPatternTitleDialog(this, d)) break;
      setWindowTitle(Caption());
      update();
      d.modified = true;
      frame_.SendToToolWindow(frame_.patternListWindow, cmd::Refill);
      break;
    default:
      break;
  }
  setFocus();
}

bool PatternWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m));
    return true;
  }
  return QWidget::event(e);
}

void PatternWindow::closeEvent(QCloseEvent* e) {
  if (!detached_) {
    --doc().openPatternWindows;
    // The window's own entry: it is the one closing, whichever pattern is current.
    if (frame_.PatternWindowAt(patternIndex_) == this) frame_.ForgetPatternWindow(patternIndex_);
    detached_ = true;
  }
  QWidget::closeEvent(e);
}

}  // namespace kv
