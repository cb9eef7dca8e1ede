/*
 * Computes the pattern grid's geometry in whole pixels. ComputeGridLayout derives the sizes that
 * the cell boxes, the device mapping and the hit tests all work from, so painting and clicking
 * agree. Divisions must be above 0 before a step is split into beat and division.
 */
#include "pattern/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace kv {

int GridTopPixels(double pictureScale) {
  return static_cast<int>(std::lround(30 * kBorderHeight * pictureScale));
}

int RowHeightFor(int clientHeight, int gridTop) {
  return (clientHeight - gridTop) / 25;
}

GridLayout ComputeGridLayout(int clientWidth, int clientHeight, int averageCharWidth, int divisions, int beats,
                             int gridTop) {
  GridLayout g;
  g.divisions = divisions;
  g.beats = beats;
  g.gridTop = gridTop;
  g.rowHeight = RowHeightFor(clientHeight, gridTop);
  g.gridLeft = 18 * averageCharWidth;
  const int steps = divisions * beats;
  // For 800 pixels, a character width of 6 and 4 beats of 8: (800 - 108 - 30) / 32 = 20, the
  // remainder staying unused at the right. A narrow window can make this negative, which
  // GridHitTest rejects.
  g.cellWidth = steps > 0 ? (clientWidth - g.gridLeft - (beats - 1) * kBeatGap) / steps : 0;
  return g;
}

CellBox CellInside(const GridLayout& g, int line, int step) {
  // One gap for each beat already passed: step 10 at 8 divisions and width 20 has gap 10, so left
  // is 211 and the width 19.
  const int gap = (step / g.divisions) * kBeatGap;
  const int left = step * g.cellWidth + gap + 1;
  const int right = (step + 1) * g.cellWidth + gap + 1;
  const int top = line * g.rowHeight + 1;
  const int bottom = (line + 1) * g.rowHeight + 1;
  // A rectangle drawn without a pen fills one pixel less to the right and below.
  return {left, top, right - left - 1, bottom - top - 1};
}

DeviceGrid MapGridToDevice(const GridLayout& g, double scale, double originX, double originY, int right, int bottom) {
  DeviceGrid d;
  d.weight = std::max(1, static_cast<int>(std::lround(scale)));
  d.divisions = g.divisions;
  d.beats = g.beats;
  const auto device = [scale](double origin, int logical) {
    return static_cast<int>(std::floor(origin + scale * logical + 0.5));
  };
  for (int beat = 0; beat < g.beats; ++beat)
    for (int j = 0; j <= g.divisions; ++j) d.columns.push_back(device(originX, g.BeatLeft(beat) + j * g.cellWidth));
  for (int r = 0; r <= 25; ++r) d.rows.push_back(device(originY, r * g.rowHeight));
  d.columns.back() = std::min(d.columns.back(), right - d.weight);
  d.rows.back() = std::min(d.rows.back(), bottom - d.weight);
  return d;
}

DeviceRect DeviceGrid::Cell(int line, int step) const {
  const int beat = step / divisions, j = step % divisions;
  const int left = Column(beat, j) + weight, top = Row(line) + weight;
  return {left, top, Column(beat, j + 1) - left, Row(line + 1) - top};
}

std::optional<GridCell> GridHitTest(const GridLayout& g, int x, int y) {
  // Must precede the divisions below, which would otherwise divide by zero.
  if (g.rowHeight < 1 || g.cellWidth < 1) return std::nullopt;
  if (x < g.gridLeft || y < g.gridTop) return std::nullopt;
  const int line = (y - g.gridTop) / g.rowHeight;
  if (line < 0 || line > 24) return std::nullopt;
  // A point in the gap after a beat counts towards the next one: with 8 cells of 20, offset 165 is
  // in beat 0 and gives step 165 / 20 = 8.
  const int beat = (x - g.gridLeft) / (g.divisions * g.cellWidth + kBeatGap);
  const int step = (x - g.gridLeft - beat * kBeatGap) / g.cellWidth;
  if (step > g.Steps() - 1) return std::nullopt;
  return GridCell{line, step};
}

// Takes no x, so a point over the name column finds its line too.
std::optional<int> LineAt(const GridLayout& g, int y) {
  if (g.rowHeight < 1 || y < g.gridTop) return std::nullopt;
  const int line = (y - g.gridTop) / g.rowHeight;
  if (line < 0 || line > 24) return std::nullopt;
  return line;
}

Rgb CellColour(std::uint8_t v) {
  if (v == 0) return {192, 192, 192};
  if (v <= 30) return {255, 255, 255};
  if (v <= 60) return {255, 191, 190};
  if (v <= 90) return {255, 128, 128};
  return {255, 0, 0};
}

}  // namespace kv
