#include "platform/pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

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
  return QPixmap(QStringLiteral(":/%1/icons/%2.png").arg(module, name));
}

void SetApplicationModule(const QString& module) { applicationModule = module; }

QString ApplicationModule() { return applicationModule; }

DisplayInfo CurrentDisplay() {
  if (forcedDisplay) return *forcedDisplay;
  DisplayInfo info;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    info.screenHeight = screen->geometry().height();
    const int depth = screen->depth();
    info.colours = depth >= 24 ? (1 << 24) : (1 << depth);
  }
  return info;
}

void SetDisplayForTesting(std::optional<DisplayInfo> display) { forcedDisplay = display; }

}  // namespace kv
