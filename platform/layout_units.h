// The layout units of the control bar, the pattern windows and the tool windows, from the text
// metrics of the MDI client's font.
#pragma once

namespace kv {

struct LayoutUnits {
  int unitX = 2;
  int unitY = 2;
};

// unitX = a quarter of the average character width, unitY = an eighth of the height, each rounded.
inline LayoutUnits LayoutUnitsFor(int averageCharWidth, int height) {
  return {(averageCharWidth * 100 / 4 + 50) / 100, (height * 100 / 8 + 50) / 100};
}

// 7 x the border width + the icon height + 3.
inline constexpr int kControlBarHeight = 7 * 1 + 32 + 3;

}  // namespace kv
