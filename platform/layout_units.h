// The layout units of the control bar, the pattern windows and the tool windows, from the text
// metrics of the MDI client's font.
#pragma once

#include <algorithm>
#include <cmath>

namespace kv {

// One layout unit in pixels. The old platform rounded it to whole pixels, so a font a little larger
// than the standard one left every window as it was while its texts grew. Here a unit never falls
// below that rounded value and follows the font's exact measure above it: the windows and their
// texts grow together, keeping their proportions.
struct LayoutUnit {
  constexpr LayoutUnit(double unitPixels = 2) : pixels(unitPixels) {}  // NOLINT: a unit of so many pixels
  double pixels;
  // `units` of this unit in whole pixels.
  friend int operator*(int units, LayoutUnit u) { return static_cast<int>(std::lround(units * u.pixels)); }
};

struct LayoutUnits {
  LayoutUnit unitX;
  LayoutUnit unitY;
};

// unitX from a quarter of the average character width, unitY from an eighth of the height.
inline LayoutUnits LayoutUnitsFor(int averageCharWidth, int height) {
  const auto unit = [](int measure, int parts) {
    const int rounded = (measure * 100 / parts + 50) / 100;
    return LayoutUnit{std::max<double>(rounded, static_cast<double>(measure) / parts)};
  };
  return {unit(averageCharWidth, 4), unit(height, 8)};
}

// 7 x the border width + the icon height + 3 at the standard font: 21 units, so the bar's rows
// and fields, placed in these units, keep fitting it at any font.
inline constexpr int kControlBarHeight = 7 * 1 + 32 + 3;
inline int ControlBarHeight(LayoutUnits u) {
  return std::max(kControlBarHeight, 21 * u.unitY);
}

}  // namespace kv
