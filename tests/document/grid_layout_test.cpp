/*
 * Checks the arithmetic that places the pattern grid in a window and turns a mouse position back
 * into a line and step. ComputeGridLayout derives the sizes from the window, the character width
 * and the timing, and GridHitTest and CellInside both work from its result. Pixel positions are
 * written out by hand, so a change of a margin or gap shows up here.
 */
#include <gtest/gtest.h>

#include "pattern/grid_layout.h"

namespace kv {
namespace {

TEST(GridLayout, EightByFourIn640PixelsWithSevenPixelCharacters) {
  const GridLayout g = ComputeGridLayout(640, 30 + 25 * 16, 7, 8, 4);
  EXPECT_EQ(g.gridLeft, 126);
  EXPECT_EQ(g.cellWidth, 15);
  // 32 steps of 15 pixels and three gaps of 10 between the four beats give 480 + 30. Cells of 16
  // would need 542 pixels, more than the 514 right of the names.
  EXPECT_EQ(g.GridWidth(), 510);
  EXPECT_EQ(g.rowHeight, 16);
  EXPECT_EQ(g.gridTop, 30);
}

TEST(GridLayout, HitTestFindsCellsAndRefusesOutsideTheGrid) {
  const GridLayout g = ComputeGridLayout(640, 30 + 25 * 16, 7, 8, 4);
  struct Case {
    int x, y;
    bool hit;
    int line, step;
  };
  // Beat 2 begins after eight cells and one gap, at x = 126 + 120 + 10 = 256.
  const Case cases[] = {
      {126, 30, true, 0, 0},                        // top left corner of the grid
      {125, 40, false, 0, 0},                       // in the name column
      {200, 29, false, 0, 0},                       // above the grid
      {126 + 8 * 15 + 10, 30, true, 0, 8},          // first cell of beat 2
      {126 + 509, 30 + 24 * 16 + 3, true, 24, 31},  // last cell
      {126 + 511, 40, false, 0, 0},                 // right of the last step
      {200, 30 + 25 * 16, false, 0, 0},             // below the last line
  };
  for (const auto& c : cases) {
    const auto cell = GridHitTest(g, c.x, c.y);
    ASSERT_EQ(cell.has_value(), c.hit) << c.x << "," << c.y;
    if (cell) {
      EXPECT_EQ(cell->line, c.line);
      EXPECT_EQ(cell->step, c.step);
    }
  }
}

TEST(GridLayout, TooSmallWindowsIgnoreClicks) {
  const GridLayout g = ComputeGridLayout(100, 40, 7, 16, 4);
  EXPECT_FALSE(GridHitTest(g, 130, 35).has_value());
}

TEST(GridLayout, StepSixtyThreeHasACellAtSixteenByFour) {
  const GridLayout g = ComputeGridLayout(1200, 30 + 25 * 20, 7, 16, 4);
  const CellBox last = CellInside(g, 24, 63);
  // Cell boxes are relative to the grid's corner. Step 63 has three beat gaps before it, and one
  // pixel is left for the grid line.
  EXPECT_EQ(last.left, 63 * g.cellWidth + 3 * 10 + 1);
  EXPECT_EQ(last.width, g.cellWidth - 1);
  const auto cell = GridHitTest(g, g.gridLeft + last.left, g.gridTop + last.top);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->step, 63);
}

TEST(GridLayout, CellColoursByLoudness) {
  struct Case {
    std::uint8_t v;
    Rgb colour;
  };
  // The values stand on both sides of each band's edge: 30 and 31, 60 and 61, 90 and 91.
  const Case cases[] = {{0, {192, 192, 192}},  {1, {255, 255, 255}},  {30, {255, 255, 255}},
                        {31, {255, 191, 190}}, {60, {255, 191, 190}}, {61, {255, 128, 128}},
                        {90, {255, 128, 128}}, {91, {255, 0, 0}},     {255, {255, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(CellColour(c.v), c.colour) << int(c.v);
}

}  // namespace
}  // namespace kv
