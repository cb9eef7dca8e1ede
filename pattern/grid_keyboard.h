// Moving the keyboard's cell through the pattern grid: one cell per arrow key, stopping at the
// edges (no wrapping, so a reader never jumps unannounced from the last step to the first).
#pragma once

#include "pattern/grid_layout.h"

namespace kv {

enum class GridMove { Left, Right, Up, Down };

// The cell after one move from `cell` in a grid of 25 lines by `steps` steps. A cell outside the
// grid (the steps shrank since it was focused) is first brought back inside.
GridCell MoveGridCell(GridCell cell, GridMove move, int steps);

// `cell` brought inside a grid of 25 lines by `steps` steps.
GridCell ClampGridCell(GridCell cell, int steps);

}  // namespace kv
