// The geometry of a pattern window's grid: where lines, steps and cells lie, and which cell a
// point falls in. Pure arithmetic in pixels, shared by painting and the hit test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

struct GridLayout {
  int gridTop = 0;    // room for the buttons above the grid
  int rowHeight = 0;  // (client height - gridTop) / 25
  int gridLeft = 0;   // the name column: 18 x the grid font's average character width
  int cellWidth = 0;  // (client width - gridLeft - gaps) / steps
  int divisions = 8;
  int beats = 4;

  int Steps() const { return divisions * beats; }
  // Left edge of beat b, in grid coordinates (origin at gridLeft, gridTop).
  int BeatLeft(int beat) const { return beat * (divisions * cellWidth + 10); }
  // Width of the whole grid: every cell plus the 10-pixel gaps between beats.
  int GridWidth() const { return Steps() * cellWidth + (beats - 1) * 10; }
  int GridHeight() const { return 25 * rowHeight; }
};

inline constexpr int kBorderHeight = 1;  // the old SM_CYBORDER
inline constexpr int kBeatGap = 10;

// gridTop and rowHeight from the client height; the caller measures the grid font (pixel height
// rowHeight) and passes its average character width for gridLeft. The room above the grid grows
// with the picture buttons it holds (`pictureScale`, 1 at the standard font).
int GridTopPixels(double pictureScale = 1);
int RowHeightFor(int clientHeight, int gridTop = GridTopPixels());
GridLayout ComputeGridLayout(int clientWidth, int clientHeight, int averageCharWidth, int divisions, int beats,
                             int gridTop = GridTopPixels());

struct CellBox {
  int left, top, width, height;  // the inside of the cell between its grid lines, grid coordinates
};
CellBox CellInside(const GridLayout& layout, int line, int step);

// The grid in the device pixels of a screen with `scale` device pixels per pixel. Each line stands
// at the device pixel nearest its place and is `weight` device pixels wide (the scale rounded, at
// least 1), so no line vanishes, all weigh the same and keep their weight in pixels at 200 %; a
// cell fills exactly the device pixels between its lines.
struct DeviceRect {
  int left, top, width, height;
};
struct DeviceGrid {
  int weight = 1;
  int divisions = 8;
  int beats = 4;
  std::vector<int> columns;  // first device column of each vertical line, beat by beat, D + 1 each
  std::vector<int> rows;     // first device row of each of the 26 horizontal lines

  int Column(int beat, int j) const { return columns[static_cast<std::size_t>(beat * (divisions + 1) + j)]; }
  int Row(int r) const { return rows[static_cast<std::size_t>(r)]; }
  // One past the last device column or row the grid's lines cover.
  int Right() const { return columns.back() + weight; }
  int Bottom() const { return rows.back() + weight; }
  DeviceRect Cell(int line, int step) const;
};
// `originX`, `originY`: where the grid's top left corner (gridLeft, gridTop) falls in device pixels;
// `right`, `bottom`: one past the window's last device column and row. When the window's width or
// height leaves no pixel for the right or bottom border (the layout divides it exactly), that
// border moves in onto the window's last pixels instead of vanishing.
DeviceGrid MapGridToDevice(const GridLayout& layout, double scale, double originX, double originY, int right,
                           int bottom);

struct GridCell {
  int line;
  int step;
};
// The cell under a client point, or nullopt outside the grid (or when rows or cells are under 1 px).
std::optional<GridCell> GridHitTest(const GridLayout& layout, int x, int y);
// The line under a client y (for the right click), or nullopt.
std::optional<int> LineAt(const GridLayout& layout, int y);

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// The fill of a cell from its loudness byte.
Rgb CellColour(std::uint8_t loudness);

}  // namespace kv
