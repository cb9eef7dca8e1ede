/*
 * Tells whether a modal window stands in the way of a widget, and refuses or delays actions
 * accordingly.
 */
#include "platform/modality.h"

#include <QApplication>
#include <QTimer>

namespace kv {

QWidget* BlockingModalWindow(const QWidget* target) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return nullptr;
  // The walk goes on past window borders, so a dialog opened by the modal window counts as part of
  // it.
  for (const QWidget* w = target; w; w = w->parentWidget())
    if (w == modal) return nullptr;
  return modal;
}

bool RefusedWhileModal(const QWidget* target) {
  if (!BlockingModalWindow(target)) return false;
  QApplication::beep();
  return true;
}

void PostUnlessModal(QWidget* target, std::function<void()> action) {
  if (!target || RefusedWhileModal(target)) return;
  // The target is the timer's context: gone by then, nothing runs.
  QTimer::singleShot(0, target, [target, action = std::move(action)] {
    // Asked again, as a modal window may have opened since posting.
    if (!RefusedWhileModal(target)) action();
  });
}

}  // namespace kv
