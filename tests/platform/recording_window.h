// A window that keeps every window message it receives, for tests of notifications.
#pragma once

#include <vector>

#include <QWidget>

#include "platform/window_messages.h"

namespace kvtest {

class RecordingWindow : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<kv::WindowMessage> received;

 protected:
  bool event(QEvent* e) override {
    if (const kv::WindowMessage* m = kv::AsWindowMessage(e)) {
      received.push_back(*m);
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace kvtest
