/*
 * Chooses the picture for a button and computes its greyed version. ResolveFace walks the sources
 * in a fixed order and stops at the first hit, with InsideDialogEditor deciding which of the two
 * middle sources gets a turn. DisabledFace takes no part in that search: it combines two images
 * pixel by pixel.
 */
#include "buttons/button_faces.h"

#include "buttons/editor_bitmap.h"
#include "platform/window_messages.h"

namespace kv {

int FaceBase(const DisplayInfo& display) {
  return display.screenHeight < 480 || display.colours < 16 ? kLowResolutionBase : kNormalBase;
}

std::optional<QPixmap> LoadButtonBitmap(const QString& module, int number) {
  return LoadPicture(QStringLiteral(":/%1/bitmaps/%2").arg(module).arg(number), PictureScale());
}

bool InsideDialogEditor(const QWidget* widget) {
  const QWidget* top = widget;
  while (top && top->parentWidget()) top = top->parentWidget();
  return top && WindowClassOf(top).compare(QStringLiteral("rwswnd"), Qt::CaseInsensitive) == 0;
}

QPixmap ResolveFace(int number, int id, const QWidget* parent) {
  if (auto own = LoadButtonBitmap(kButtonModule, number)) return *own;
  // Inside the editor a missing picture goes straight to the generic face; the application's
  // bitmaps are not tried.
  if (InsideDialogEditor(parent)) {
    if (auto edited = LoadEditorPixmap(number)) return *edited;
  } else if (auto application = LoadButtonBitmap(ApplicationModule(), number)) {
    return *application;
  }
  // The numbers are 16-bit resource ids, so number - id wraps as they do.
  const int generic = static_cast<std::uint16_t>(number - id);
  return LoadButtonBitmap(kButtonModule, generic).value_or(QPixmap());
}

QImage DisabledFace(const QImage& face, const QImage& pattern, QPoint origin) {
  QImage out(face.size(), QImage::Format_RGB32);
  out.setDevicePixelRatio(face.devicePixelRatio());
  const QImage source = face.convertToFormat(QImage::Format_RGB32);
  const QImage brush = pattern.convertToFormat(QImage::Format_RGB32);
  const qreal ratio = face.devicePixelRatio() > 0 ? face.devicePixelRatio() : 1.0;
  constexpr QRgb kGrey = 0xFFC0C0C0;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // The pattern runs in logical pixels: at ratio 2, origin 3 and x 10 give (3 + 5) % 8 = 0.
      // The origin must not be negative, as % would keep the sign.
      const int bx = (origin.x() + static_cast<int>(x / ratio)) % 8;
      const int by = (origin.y() + static_cast<int>(y / ratio)) % 8;
      // the library's checkerboard; should its picture be missing, the same pattern computed
      const QRgb p = brush.width() >= 8 && brush.height() >= 8 ? brush.pixel(bx, by)
                     : (bx + by) % 2 == 0                      ? 0xFF000000u
                                                               : 0xFFFFFFFFu;
      // White pattern pixels give plain C0C0C0; black ones let the face through, masked, so white
      // turns to C0C0C0 and black stays black.
      out.setPixel(x, y, 0xFF000000u | (kGrey & (p | source.pixel(x, y))));
    }
  }
  return out;
}

}  // namespace kv
