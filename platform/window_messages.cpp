/*
 * Carries numbered window messages as Qt events, either sent at once or posted to the receiver's
 * event loop. Messages for a class name or for all windows go first to one router object on the
 * application's thread, which finds the receivers there and sends each its own event. Window
 * classes are kept as a dynamic property on the widget, which the router and FindWindowByClass
 * read back.
 */
#include "platform/window_messages.h"

#include <QApplication>
#include <QPointer>

namespace kv {

namespace {

constexpr char kClassProperty[] = "kvWindowClass";

// Routes messages addressed by class name or to everybody; lives on the UI thread, so the
// look-up of the receiver happens there and never on the posting thread.
class MessageRouter : public QObject {
 public:
  struct Routed : QEvent {
    Routed(QString cls, WindowMessage m, bool all)
        : QEvent(RoutedType()), className(std::move(cls)), message(m), broadcast(all) {}
    QString className;
    WindowMessage message;
    bool broadcast;
  };

  static QEvent::Type RoutedType() {
    // Registered once, on first use, since each call to registerEventType gives a new number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  bool event(QEvent* e) override {
    if (e->type() != RoutedType()) return QObject::event(e);
    const auto* r = static_cast<Routed*>(e);
    if (r->broadcast) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows without a class, such as Qt's own popups, are left out of a broadcast.
        if (WindowClassOf(w).isEmpty()) continue;
        WindowMessageEvent ev(r->message);
        QCoreApplication::sendEvent(w, &ev);
      }
    } else if (QWidget* w = FindWindowByClass(r->className)) {
      WindowMessageEvent ev(r->message);
      QCoreApplication::sendEvent(w, &ev);
    }
    return true;
  }
};

// Made on first use from any thread, then moved to the application's thread.
MessageRouter* Router() {
  static MessageRouter* router = [] {
    auto* r = new MessageRouter;
    // An object belongs to the thread that made it, and its events are delivered there. Without
    // the move, a first post from an engine thread would leave the router on that thread.
    if (QCoreApplication::instance()) r->moveToThread(QCoreApplication::instance()->thread());
    return r;
  }();
  return router;
}

}  // namespace

QEvent::Type WindowMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The pointer leads into the event itself, so it must not be kept after the handler returns.
const WindowMessage* AsWindowMessage(QEvent* event) {
  if (event->type() != WindowMessageEvent::EventType()) return nullptr;
  return &static_cast<WindowMessageEvent*>(event)->message;
}

void SetWindowClass(QWidget* window, const char* className) { window->setProperty(kClassProperty, className); }

QString WindowClassOf(const QWidget* window) { return window->property(kClassProperty).toString(); }

QWidget* FindWindowByClass(const QString& className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (WindowClassOf(w).compare(className, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

void SendWindowMessage(QWidget* target, int message, quintptr wParam, qintptr lParam) {
  if (!target) return;
  WindowMessageEvent ev({message, wParam, lParam});
  QCoreApplication::sendEvent(target, &ev);
}

void SendCommand(QWidget* target, int command, int notification) {
  // A notification of 1 becomes 0x10000 in lParam, and CommandNotification shifts it back to 1.
  SendWindowMessage(target, WM_COMMAND, static_cast<quintptr>(command), static_cast<qintptr>(notification) << 16);
}

void PostWindowMessage(QObject* target, int message, quintptr wParam, qintptr lParam) {
  if (!target) return;
  // Qt owns a posted event and deletes it after delivery, so it must come from the heap, unlike
  // the sent one above. The target must still exist when this is called.
  QCoreApplication::postEvent(target, new WindowMessageEvent({message, wParam, lParam}));
}

void PostCommand(QObject* target, int command) { PostWindowMessage(target, WM_COMMAND, static_cast<quintptr>(command)); }

void PostMessageToWindowClass(const char* className, int message, quintptr wParam, qintptr lParam) {
  // Without an application there is no thread to deliver on, so the message is dropped, and the
  // router is not made too early to be moved.
  if (!QCoreApplication::instance()) return;
  QCoreApplication::postEvent(Router(),
                              new MessageRouter::Routed(QString::fromLatin1(className), {message, wParam, lParam}, false));
}

void BroadcastWindowMessage(int message, quintptr wParam, qintptr lParam) {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::postEvent(Router(), new MessageRouter::Routed(QString(), {message, wParam, lParam}, true));
}

}  // namespace kv
