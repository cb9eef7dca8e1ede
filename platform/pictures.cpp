/*
 * Loads bitmaps and icons from the Qt resources and reports the display's height and colours.
 * Icons go through LoadPicture, which picks a drawn set by screen density and by the scale
 * PictureScale takes from the application's font, while LoadModuleBitmap reads the plain file
 * alone.
 */
#include "platform/pictures.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "platform/fonts.h"
#include "platform/layout_units.h"

namespace kv {

namespace {
QString applicationModule = QStringLiteral("kvpro");
std::optional<DisplayInfo> forcedDisplay;
}  // namespace

std::optional<QPixmap> LoadModuleBitmap(const QString& module, int id) {
  const QString path = QStringLiteral(":/%1/bitmaps/%2.png").arg(module).arg(id);
  if (!QFile::exists(path)) return std::nullopt;
  QPixmap pixmap(path);
  if (pixmap.isNull()) return std::nullopt;
  return pixmap;
}

QPixmap LoadModuleIcon(const QString& module, const QString& name) {
  return LoadPicture(QStringLiteral(":/%1/icons/%2").arg(module, name), PictureScale()).value_or(QPixmap());
}

double PictureScale() {
  const QFontMetrics metrics(QGuiApplication::font());
  const LayoutUnits units = LayoutUnitsFor(AverageCharWidth(metrics), metrics.height());
  const double grown = std::min(units.unitX.pixels, units.unitY.pixels) / 2;
  double scale = 1;
  // The sets are in rising order, so the last one that fits wins: a growth of 1.4 gives 1.25. The
  // small margin absorbs rounding.
  for (const PictureSet& set : kPictureSets)
    if (set.ratio <= grown + 1e-9) scale = set.ratio;
  return scale;
}

std::optional<QPixmap> LoadPicture(const QString& path, double scale) {
  const double screen = qApp ? qApp->devicePixelRatio() : 1.0;
  const double needed = screen * scale;
  std::optional<PictureSet> chosen;
  // Missing sets are passed over, and if none is fine enough the finest one found stays chosen. A
  // screen ratio of 1.5 and a scale of 1.25 need 1.875, so the 2x set is taken.
  for (const PictureSet& set : kPictureSets) {
    if (!QFile::exists(path + QLatin1String(set.suffix) + QStringLiteral(".png"))) continue;
    chosen = set;
    if (set.ratio >= needed - 1e-9) break;
  }
  if (!chosen) return std::nullopt;
  QPixmap pixmap(path + QLatin1String(chosen->suffix) + QStringLiteral(".png"));
  if (pixmap.isNull()) return std::nullopt;
  // A picture drawn 20 wide has 40 pixels in the 2x set; at scale 1.25 the ratio is 1.6, so it
  // measures 25.
  pixmap.setDevicePixelRatio(chosen->ratio / scale);
  return pixmap;
}

void SetApplicationModule(const QString& module) {
  applicationModule = module;
}

QString ApplicationModule() {
  return applicationModule;
}

DisplayInfo CurrentDisplay() {
  if (forcedDisplay) return *forcedDisplay;
  DisplayInfo info;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    info.screenHeight = screen->geometry().height();
    const int depth = screen->depth();
    // Capped at 24 bits, as shifting an int by a depth of 32 would be undefined.
    info.colours = depth >= 24 ? (1 << 24) : (1 << depth);
  }
  return info;
}

void SetDisplayForTesting(std::optional<DisplayInfo> display) {
  forcedDisplay = display;
}

}  // namespace kv
