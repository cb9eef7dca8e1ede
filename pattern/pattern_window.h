// The pattern window ("Pattern child"): one measure of a pattern as a grid of 25 instrument lines by
// the steps of the measure, with the kit's names and keys on the left and the title, play, record
// and stop buttons above. A left click sets or clears a hit, a right click plays the line once.
#pragma once

#include <optional>

#include <QWidget>

#include "pattern/grid_layout.h"

class QPainter;

namespace kv {

class FrameServices;
struct Document;

class PatternWindow : public QWidget {
  Q_OBJECT

 public:
  PatternWindow(FrameServices& frame, int patternIndex);

  int patternIndex() const { return patternIndex_; }
  void SetPatternIndex(int index);
  // The frame destroys the window itself (close all, purge); the window then counts nothing.
  void DetachFromFrame() { detached_ = true; }

  // The layout for the current client size and timing.
  GridLayout ComputeLayout() const;
  // Paints one cell at once.
  void PaintCell(int line, int step);
  // Repaints the instrument names and keys (after a kit change).
  void InvalidateNameColumn();
  // "Pattern #12  - Groove".
  QString Caption() const;

  // The window became the active MDI child.
  void OnActivated();
  void OnCommand(int id);
  void ToggleHit(int line, int step);
  void AuditionLine(int line);

  // The keyboard's cell. A cell has the focus from an arrow key until Escape or a mouse click into
  // the window; meanwhile Enter and the space bar work on it as a left click on it would, and the
  // space bar no longer plays. A focus cell is kept inside the steps of the measure.
  std::optional<GridCell> focusCell() const;
  void SetFocusCell(std::optional<GridCell> cell);
  // A left click on (line, step) from the keyboard or an assistive tool: the window's pattern
  // becomes current, then a waiting Clear beat, Clear a line or auto generation takes it, or the
  // hit toggles with the checked loudness.
  void ActivateCell(int line, int step);
  const Document& document() const { return doc(); }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  Document& doc() const;
  void ReadLoudnessButtons();
  void LeftClick(int x, int y);
  void RightClick(int y);
  bool CellKey(const QKeyEvent& e);
  // The names and keys left of the grid, in pixels; the grid itself in device pixels.
  void PaintNames(QPainter& p, const GridLayout& g);
  void PaintGrid(QPainter& p, const DeviceGrid& d) const;
  QRect FocusFrameRect(GridCell cell) const;

  FrameServices& frame_;
  int patternIndex_;
  bool detached_ = false;
  QRect nameColumnRect_;
  std::optional<GridCell> focusCell_;
  GridCell lastFocusCell_{0, 0};  // where the next arrow key starts after Escape
};

}  // namespace kv
