/*
 * Moves the keyboard cell by one and holds it inside the grid.
 */
#include "pattern/grid_keyboard.h"

#include <algorithm>

#include "document/document.h"

namespace kv {

GridCell ClampGridCell(GridCell cell, int steps) {
  // At least one step is assumed, so the upper bound never falls below 0, as std::clamp requires.
  const int lastStep = std::clamp(steps, 1, kMaxSteps) - 1;
  return {std::clamp(cell.line, 0, kLines - 1), std::clamp(cell.step, 0, lastStep)};
}

GridCell MoveGridCell(GridCell cell, GridMove move, int steps) {
  // Clamping before the move matters after the grid shrinks to 32 steps: Left from step 40 gives
  // 30, not 31.
  GridCell c = ClampGridCell(cell, steps);
  switch (move) {
    case GridMove::Left:
      --c.step;
      break;
    case GridMove::Right:
      ++c.step;
      break;
    case GridMove::Up:
      --c.line;
      break;
    case GridMove::Down:
      ++c.line;
      break;
  }
  return ClampGridCell(c, steps);
}

}  // namespace kv
