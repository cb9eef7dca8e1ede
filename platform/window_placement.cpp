/*
 * Works out where frames go by integer arithmetic alone, keeping no state between calls. Every
 * position handed back has passed through Inside, the one place that decides what happens at the
 * screen's edges. The search for a free place scores a grid of candidates with CoveredArea,
 * cascading walks a growing offset, and tiling tries each number of columns, using Share to split
 * heights and widths.
 */
#include "platform/window_placement.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kv {

namespace {

int Clamp(int value, int low, int high) {
  // The range is reversed when a frame is larger than the area. std::clamp is undefined for that,
  // so the low end wins and the left or top edge stays in view.
  return high < low ? low : std::clamp(value, low, high);
}

QPoint Inside(QPoint topLeft, QSize frame, QRect available) {
  // QRect::right() is left + width - 1, hence the + 1: in an area from 0 and 100 wide, a frame 30
  // wide may start at 99 + 1 - 30 = 70 at most.
  return {Clamp(topLeft.x(), available.left(), available.right() + 1 - frame.width()),
          Clamp(topLeft.y(), available.top(), available.bottom() + 1 - frame.height())};
}

// Sums the overlap with each rectangle separately, so a spot where two of them overlap counts
// twice.
long long CoveredArea(QRect placed, const std::vector<QRect>& keepFree) {
  long long area = 0;
  for (const QRect& r : keepFree) {
    const QRect overlap = placed & r;
    if (!overlap.isEmpty()) area += static_cast<long long>(overlap.width()) * overlap.height();
  }
  return area;
}

}  // namespace

QPoint FramePositionOver(QSize frame, QRect over, QRect available) {
  const QPoint centred(over.left() + (over.width() - frame.width()) / 2,
                       over.top() + (over.height() - frame.height()) / 2);
  return Inside(centred, frame, available);
}

QPoint FramePositionBeside(QRect wanted, QRect available, const std::vector<QRect>& keepFree) {
  // The places worth trying touch an edge of the screen or of a rectangle to keep free, or are the
  // wanted place itself.
  const QSize frame = wanted.size();
  const QPoint centred = wanted.topLeft();  // the place asked for
  std::vector<int> xs{centred.x(), available.left(), available.right() + 1 - frame.width()};
  std::vector<int> ys{centred.y(), available.top(), available.bottom() + 1 - frame.height()};
  for (const QRect& r : keepFree) {
    // Just left and just right of the rectangle: for one covering x 200 to 299 and a frame 80
    // wide, these are 120 and 300.
    xs.insert(xs.end(), {r.left() - frame.width(), r.right() + 1});
    ys.insert(ys.end(), {r.top() - frame.height(), r.bottom() + 1});
  }
  QPoint best = Inside(centred, frame, available);
  long long bestCovered = std::numeric_limits<long long>::max();
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const int x : xs)
    for (const int y : ys) {
      // Moving a candidate inside may push it back over a rectangle, so the overlap is measured
      // only afterwards.
      const QPoint p = Inside({x, y}, frame, available);
      const long long covered = CoveredArea(QRect(p, frame), keepFree);
      const QPoint d = p - centred;
      const long long distance = static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
      // Less overlap comes first, and the squared distance only breaks ties. The wanted place is
      // the first pair tried, so it wins if it already covers nothing.
      if (covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
        best = p;
        bestCovered = covered;
        bestDistance = distance;
      }
    }
  return best;
}

std::vector<QRect> CascadeFrames(const std::vector<QSize>& sizes, const std::vector<QSize>& minimums, QRect area,
                                 int step) {
  std::vector<QRect> frames;
  step = std::max(step, 1);
  int offset = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const QSize minimum = i < minimums.size() ? minimums[i] : QSize();
    // With an area 300 high, a minimum height of 100 and a step of 30, offset 180 still fits but
    // 210 would need 310, so that frame starts again at 0.
    if (offset > 0 && area.top() + offset + minimum.height() > area.bottom() + 1) offset = 0;
    const QPoint place(area.left() + offset, area.top() + offset);
    const QSize room(area.right() + 1 - place.x(), area.bottom() + 1 - place.y());
    // The last expandedTo lets the minimum win over the room: width 400 with room 250 and minimum
    // 300 gives 300, and Inside then moves the frame left.
    const QSize size = sizes[i].expandedTo(minimum).boundedTo(room).expandedTo(minimum);
    frames.emplace_back(Inside(place, size, area), size);
    offset += step;
  }
  return frames;
}

namespace {

// `total` pixels shared by frames of at least `minimums` each: each gets its minimum and an equal
// part of what is left (none when they do not fit).
std::vector<int> Share(const std::vector<int>& minimums, int total) {
  int needed = 0;
  for (const int m : minimums) needed += m;
  const int n = static_cast<int>(minimums.size());
  const int spare = std::max(0, total - needed);
  std::vector<int> parts;
  // Differences of running totals lose no pixel to rounding: a spare of 10 among three gives 3, 3
  // and 4.
  for (int i = 0; i < n; ++i)
    parts.push_back(minimums[static_cast<std::size_t>(i)] + spare * (i + 1) / n - spare * i / n);
  return parts;
}

}  // namespace

std::vector<QRect> TileFrames(const std::vector<QSize>& minimums, QRect area) {
  const int n = static_cast<int>(minimums.size());
  // For `columns` frames a row: each row as high as its highest minimum and each frame as wide as
  // its own, then what is left shared out. The least room any frame has, as a share of its minimum,
  // says how well the arrangement does (below 1: frames overlap).
  const auto arrange = [&](int columns, double* leastRoom) {
    const int rows = (n + columns - 1) / columns;
    std::vector<int> rowMinimums;
    for (int row = 0; row < rows; ++row) {
      int highest = 1;
      for (int i = row * columns; i < std::min(n, (row + 1) * columns); ++i)
        highest = std::max(highest, minimums[static_cast<std::size_t>(i)].height());
      rowMinimums.push_back(highest);
    }
    // If the highest minimums do not fit together, zero minimums make Share split the height
    // equally. Widths are treated the same way below, row by row.
    const bool rowsFit = std::accumulate(rowMinimums.begin(), rowMinimums.end(), 0) <= area.height();
    const std::vector<int> heights =
        rowsFit ? Share(rowMinimums, area.height()) : Share(std::vector<int>(rows, 0), area.height());
    std::vector<QRect> frames;
    *leastRoom = std::numeric_limits<double>::max();
    int top = area.top();
    for (int row = 0; row < rows; ++row) {
      // The last row may hold fewer frames, which then share the full width.
      const int first = row * columns, last = std::min(n, first + columns);
      std::vector<int> widthMinimums;
      for (int i = first; i < last; ++i)
        widthMinimums.push_back(std::max(1, minimums[static_cast<std::size_t>(i)].width()));
      const bool fits = std::accumulate(widthMinimums.begin(), widthMinimums.end(), 0) <= area.width();
      const std::vector<int> widths =
          fits ? Share(widthMinimums, area.width()) : Share(std::vector<int>(last - first, 0), area.width());
      int left = area.left();
      for (int i = first; i < last; ++i) {
        const QSize minimum = minimums[static_cast<std::size_t>(i)];
        const QSize cell(widths[static_cast<std::size_t>(i - first)], heights[static_cast<std::size_t>(row)]);
        *leastRoom = std::min({*leastRoom, static_cast<double>(cell.width()) / std::max(1, minimum.width()),
                               static_cast<double>(cell.height()) / std::max(1, minimum.height())});
        // The frame may outgrow its cell, but `left` advances by the cell's width, so neighbours
        // then overlap.
        const QSize size = cell.expandedTo(minimum);
        frames.emplace_back(Inside({left, top}, size, area), size);
        left += cell.width();
      }
      top += heights[static_cast<std::size_t>(row)];
    }
    return frames;
  };
  std::vector<QRect> best;
  double bestRoom = -1;
  for (int columns = 1; columns <= n; ++columns) {
    double room = 0;
    std::vector<QRect> frames = arrange(columns, &room);
    // A tie keeps fewer columns. Four 100 x 100 minimums in 400 x 400 score 1, 2, 1.33 and 1 for
    // one to four columns, so two are chosen.
    if (room > bestRoom) {
      best = std::move(frames);
      bestRoom = room;
    }
  }
  return best;
}

}  // namespace kv
