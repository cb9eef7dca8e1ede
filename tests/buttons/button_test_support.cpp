/*
 * Drives a widget with synthetic mouse and space bar events and compares what it paints with
 * pictures, pixel by pixel. The events go out through sendEvent, which returns after the widget
 * has handled them, so its look can be grabbed straight after a press or a move. Grabbed images
 * and loaded bitmaps are both turned into RGB32 before they meet in the comparisons, which report
 * the first pixel that differs.
 */
#include "tests/buttons/button_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "platform/pictures.h"

namespace kvtest {

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  // Records a failure but returns normally, so the calling test carries on.
  if (!QTest::qWaitForWindowActive(&window)) ADD_FAILURE() << "the test window did not become active";
}

namespace {
// `held` is the button state after the event: the left button for a press or a move, none for a
// release. A move has no button that caused it, hence NoButton there.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

void Press(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void Move(QWidget* w, QPoint to) {
  SendMouse(w, QEvent::MouseMove, to, Qt::LeftButton);
}
void Release(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void Key(QWidget* w, QEvent::Type type, bool autoRepeat) {
  QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
  QApplication::sendEvent(w, &e);
}

QImage Bitmap(const QString& module, int number) {
  const auto pixmap = kv::LoadModuleBitmap(module, number);
  if (!pixmap) {
    ADD_FAILURE() << "no bitmap " << number << " in " << module.toStdString();
    // The null image makes ShowsFace fail with its own message instead of comparing no pixels and
    // passing.
    return QImage();
  }
  return pixmap->toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Shown(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

testing::AssertionResult ShowsFace(const QImage& shown, const QImage& face) {
  if (face.isNull()) return testing::AssertionFailure() << "no face to compare with";
  // The frame takes one pixel on each side, so a 20x10 face needs at least 22x12. A larger widget
  // is accepted, and what lies beyond the face is not compared.
  if (shown.width() < face.width() + 2 || shown.height() < face.height() + 2)
    return testing::AssertionFailure() << "shown " << shown.width() << "x" << shown.height() << " is too small for a "
                                       << face.width() << "x" << face.height() << " face";
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x)
      if (qRgb(qRed(shown.pixel(x + 1, y + 1)), qGreen(shown.pixel(x + 1, y + 1)), qBlue(shown.pixel(x + 1, y + 1))) !=
          qRgb(qRed(face.pixel(x, y)), qGreen(face.pixel(x, y)), qBlue(face.pixel(x, y))))
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of the face differs: shown " << std::hex
                                           << shown.pixel(x + 1, y + 1) << ", expected " << face.pixel(x, y);
  return testing::AssertionSuccess();
}

// Checks the top and bottom rows, then the left and right columns, with the alpha byte masked off.
testing::AssertionResult FrameIs(const QImage& shown, QRgb colour) {
  const int w = shown.width(), h = shown.height();
  for (int x = 0; x < w; ++x)
    for (int y : {0, h - 1})
      if ((shown.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
        return testing::AssertionFailure()
               << "frame pixel (" << x << ", " << y << ") is " << std::hex << shown.pixel(x, y);
  for (int y = 0; y < h; ++y)
    for (int x : {0, w - 1})
      if ((shown.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
        return testing::AssertionFailure()
               << "frame pixel (" << x << ", " << y << ") is " << std::hex << shown.pixel(x, y);
  return testing::AssertionSuccess();
}

}  // namespace kvtest
