// Where dialogs, prompts and the MDI windows go: over their owner and inside the screen, off what
// must stay free, and arranged by Cascade and Tile at no less than their minimum sizes.
#include <gtest/gtest.h>

#include "platform/window_placement.h"

namespace kv {
namespace {

const QRect kScreen(0, 0, 1024, 768);

TEST(WindowPlacement, ADialogIsCentredOnItsOwnerAndMovedInsideTheScreen) {
  struct Case {
    const char* name;
    QSize frame;
    QRect owner;
    QPoint expected;
  };
  const Case cases[] = {
      {"centred", {200, 100}, {100, 100, 400, 300}, {200, 200}},
      {"owner at the right edge", {444, 300}, {900, 400, 100, 100}, {580, 300}},
      {"owner at the bottom right corner", {300, 200}, {1000, 740, 40, 40}, {724, 568}},
      {"owner off the top left", {300, 200}, {-200, -150, 100, 100}, {0, 0}},
      // Taller than the screen: its title bar stays on it.
      {"larger than the screen", {1200, 900}, {0, 0, 1024, 768}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint p = FramePositionOver(c.frame, c.owner, kScreen);
    EXPECT_EQ(p, c.expected);
    if (c.frame.width() <= kScreen.width()) {
      EXPECT_TRUE(kScreen.contains(QRect(p, c.frame)));
    }
  }
}

TEST(WindowPlacement, APromptTakesTheNearestPlaceThatLeavesTheGridAndTheBarFree) {
  const QRect bar(0, 20, 600, 40), grid(0, 100, 800, 500);
  // Asked for over the grid's middle: it goes below the grid, the nearest free place.
  const QRect wanted(300, 300, 200, 80);
  const QPoint p = FramePositionBeside(wanted, kScreen, {bar, grid});
  const QRect placed(p, wanted.size());
  EXPECT_FALSE(placed.intersects(grid));
  EXPECT_FALSE(placed.intersects(bar));
  EXPECT_TRUE(kScreen.contains(placed));
  EXPECT_EQ(p, QPoint(300, 600));
  // A free place asked for is kept.
  EXPECT_EQ(FramePositionBeside(QRect(850, 200, 100, 100), kScreen, {bar, grid}), QPoint(850, 200));
  // No free place at all: the one that covers the least.
  const QRect everything(0, 0, 1024, 700);
  const QPoint least = FramePositionBeside(wanted, kScreen, {everything});
  EXPECT_EQ(least.y(), 768 - 80);
}

TEST(WindowPlacement, CascadeKeepsEachWindowsSizeAtLeastItsMinimumAndEveryTitleInSight) {
  const QRect area(0, 0, 1000, 600);
  const std::vector<QSize> sizes{{750, 450}, {380, 280}, {150, 100}, {900, 700}};
  const std::vector<QSize> minimums{{320, 240}, {370, 270}, {240, 200}, {320, 240}};
  const std::vector<QRect> frames = CascadeFrames(sizes, minimums, area, 24);
  ASSERT_EQ(frames.size(), 4u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].topLeft(), QPoint(24 * static_cast<int>(i), 24 * static_cast<int>(i)));
    EXPECT_GE(frames[i].width(), minimums[i].width());
    EXPECT_GE(frames[i].height(), minimums[i].height());
    EXPECT_TRUE(area.contains(frames[i]));
  }
  EXPECT_EQ(frames[0].size(), QSize(750, 450));
  EXPECT_EQ(frames[2].size(), QSize(240, 200));             // grown to its minimum
  EXPECT_EQ(frames[3].size(), QSize(900, 600 - 72));  // as high as the area leaves it
  // Past the bottom, the cascade starts at the top again.
  const std::vector<QRect> many =
      CascadeFrames(std::vector<QSize>(30, {400, 300}), std::vector<QSize>(30, {320, 240}), area, 24);
  for (const QRect& r : many) EXPECT_TRUE(area.contains(r));
}

TEST(WindowPlacement, TileFitsThePatternAndToolWindowsOf1024x768WithoutOverlap) {
  // The pattern window and the four tool windows at their minimum sizes, frames included.
  const QRect area(0, 0, 1024, 690);
  const std::vector<QSize> minimums{{386, 380}, {250, 380}, {380, 262}, {380, 282}, {328, 264}};
  const std::vector<QRect> frames = TileFrames(minimums, area);
  ASSERT_EQ(frames.size(), minimums.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(area.contains(frames[i]));
    EXPECT_GE(frames[i].width(), minimums[i].width());
    EXPECT_GE(frames[i].height(), minimums[i].height());
    for (std::size_t j = i + 1; j < frames.size(); ++j) EXPECT_FALSE(frames[i].intersects(frames[j])) << j;
  }
  // The whole area is used.
  int covered = 0;
  for (const QRect& r : frames) covered += r.width() * r.height();
  EXPECT_EQ(covered, area.width() * area.height());
}

TEST(WindowPlacement, TileOfWindowsTooLargeForTheAreaKeepsThemWholeAndInside) {
  const QRect area(0, 0, 600, 400);
  const std::vector<QSize> minimums(4, QSize(400, 300));
  for (const QRect& r : TileFrames(minimums, area)) {
    EXPECT_EQ(r.size(), QSize(400, 300));
    EXPECT_TRUE(area.contains(r));
  }
  // Two windows side by side when that gives each the most room.
  const std::vector<QRect> two = TileFrames({{300, 300}, {300, 300}}, QRect(0, 0, 1000, 400));
  EXPECT_EQ(two[0], QRect(0, 0, 500, 400));
  EXPECT_EQ(two[1], QRect(500, 0, 500, 400));
}

}  // namespace
}  // namespace kv
