/*
 * Both font makers start from BaseFont, which swaps known old face names for a list of families to
 * try in order, and differ in how they set the size.
 */
#include "platform/fonts.h"

#include <QFontMetrics>
#include <QStringList>

namespace kv {

namespace {
QFont BaseFont(const QString& face) {
  QFont font(face);
  font.setStyleHint(QFont::SansSerif);
  if (face.compare("Helv", Qt::CaseInsensitive) == 0 || face.compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
    font.setFamilies({"DejaVu Sans", "Liberation Sans", "Sans Serif"});
  else if (face.compare("Arial", Qt::CaseInsensitive) == 0)
    font.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans", "Sans Serif"});
  return font;
}
}  // namespace

QFont OldFont(const QString& face, int pointSize, bool bold) {
  QFont font = BaseFont(face);
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

QFont OldPixelFont(const QString& face, int pixelHeight, bool bold) {
  QFont font = BaseFont(face);
  // Qt refuses a pixel size of zero or less, so the height is held to at least 1.
  font.setPixelSize(std::max(1, pixelHeight));
  font.setBold(bold);
  return font;
}

}  // namespace kv

namespace kv {

int AverageCharWidth(const QFontMetrics& metrics) {
  const int total = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // total / 26 is twice the mean of 52 letters, and adding 1 before halving rounds it: a total of
  // 338 gives 13, then 7.
  return std::max(1, (total / 26 + 1) / 2);
}

}  // namespace kv
