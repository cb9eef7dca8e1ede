// What the picture button tests share: a parent that keeps the commands it is sent, mouse and key
// events delivered straight to the button, and comparing what the button shows with a picture.
#pragma once

#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/window_messages.h"

namespace kvtest {

class CommandRecorder : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<kv::WindowMessage> commands;

 protected:
  bool event(QEvent* e) override {
    if (const kv::WindowMessage* m = kv::AsWindowMessage(e)) {
      if (m->message == kv::WM_COMMAND) commands.push_back(*m);
      return true;
    }
    return QWidget::event(e);
  }
};

// A shown and active top-level window, so a press can take the keyboard focus.
void ShowActive(QWidget& window);

void Press(QWidget* w, QPoint at);
void Move(QWidget* w, QPoint to);  // with the left button held
void Release(QWidget* w, QPoint at);
void Key(QWidget* w, QEvent::Type type, bool autoRepeat = false);  // the space bar

// A bitmap of a module's resources ("zkctrl", "kvpro") as an image; fails the test when missing.
QImage Bitmap(const QString& module, int number);

// What the widget shows, in device pixels.
QImage Shown(QWidget* w);

// The face sits inside the one-pixel frame: every pixel of `face` at (1, 1) of `shown`.
testing::AssertionResult ShowsFace(const QImage& shown, const QImage& face);
// Every pixel of the one-pixel frame has that colour.
testing::AssertionResult FrameIs(const QImage& shown, QRgb colour);

}  // namespace kvtest
