// Reading back what a window shows: the black lines of a grid, the pixels of a box, and how far a
// text stands out from its background. Image analysis only, blind to how the windows paint.
#pragma once

#include <vector>

#include <QImage>
#include <QRect>

namespace kvtest {

struct LineRun {
  int start;
  int width;
  int End() const { return start + width; }
};

// The columns and rows of `area` in which at least `share` of the area's pixels are black, merged
// into runs: the vertical and horizontal lines of a grid drawn there.
struct FoundLines {
  std::vector<LineRun> columns;
  std::vector<LineRun> rows;
};
FoundLines FindBlackLines(const QImage& image, const QRect& area, double share = 0.85);

// The pixels of `box` whose colour is not `rgb` (alpha ignored); a box outside the image counts
// its missing pixels too.
int PixelsOtherThan(const QImage& image, const QRect& box, QRgb rgb);

// How far the text in `box` stands out: the largest difference in grey level between the box's
// most frequent colour (its background) and any of its pixels.
int InkContrast(const QImage& image, const QRect& box);

}  // namespace kvtest
