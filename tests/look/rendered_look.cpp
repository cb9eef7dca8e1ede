/*
 * Walks a rectangle of an image pixel by pixel and reduces it to counts. The line search and the
 * contrast clip the rectangle to the image first, so one wholly outside yields no lines and a
 * contrast of 0, while the colour comparison keeps the full box.
 */
#include "tests/look/rendered_look.h"

#include <cstdlib>
#include <map>

namespace kvtest {

namespace {

bool IsBlack(QRgb p) {
  return qRed(p) <= 32 && qGreen(p) <= 32 && qBlue(p) <= 32;
}

// Indexes whose count reaches `needed`, merged into runs.
std::vector<LineRun> Runs(const std::vector<int>& counts, int first, int needed) {
  std::vector<LineRun> runs;
  for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
    if (counts[static_cast<std::size_t>(i)] < needed) continue;
    // End() is one past the run's last index: with `first` 10 and `needed` 5, the counts 6, 7, 0,
    // 9 give {10, 2} and {13, 1}.
    if (!runs.empty() && runs.back().End() == first + i)
      ++runs.back().width;
    else
      runs.push_back({first + i, 1});
  }
  return runs;
}

}  // namespace

FoundLines FindBlackLines(const QImage& image, const QRect& requested, double share) {
  const QRect area = requested.intersected(image.rect());
  std::vector<int> perColumn(static_cast<std::size_t>(area.width())), perRow(static_cast<std::size_t>(area.height()));
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (IsBlack(image.pixel(x, y))) {
        ++perColumn[static_cast<std::size_t>(x - area.left())];
        ++perRow[static_cast<std::size_t>(y - area.top())];
      }
  // Columns are measured against the clipped height, rows against the clipped width; the cast
  // drops the fraction.
  return {Runs(perColumn, area.left(), static_cast<int>(share * area.height())),
          Runs(perRow, area.top(), static_cast<int>(share * area.width()))};
}

int PixelsOtherThan(const QImage& image, const QRect& box, QRgb rgb) {
  int other = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (!image.rect().contains(x, y) || (image.pixel(x, y) & 0xFFFFFF) != (rgb & 0xFFFFFF)) ++other;
  return other;
}

int InkContrast(const QImage& image, const QRect& requested) {
  const QRect box = requested.intersected(image.rect());
  std::map<QRgb, int> counts;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
  if (counts.empty()) return 0;
  QRgb background = counts.begin()->first;
  // The map is sorted and the test strict, so of two equally frequent colours the lower value
  // stays the background.
  for (const auto& [rgb, n] : counts)
    if (n > counts[background]) background = rgb;
  int most = 0;
  for (const auto& [rgb, n] : counts) most = std::max(most, std::abs(qGray(rgb) - qGray(background)));
  return most;
}

}  // namespace kvtest
