// Window messages between the windows of the program and from the engine's threads: a small event
// that carries the message number, wParam and lParam, delivered in the UI thread's event loop.
#pragma once

#include <QEvent>
#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

inline constexpr int WM_COMMAND = 0x0111;

struct KVPLATFORM_EXPORT WindowMessage {
  int message = 0;
  quintptr wParam = 0;
  qintptr lParam = 0;
};

class KVPLATFORM_EXPORT WindowMessageEvent : public QEvent {
 public:
  explicit WindowMessageEvent(WindowMessage m) : QEvent(EventType()), message(m) {}
  static QEvent::Type EventType();
  WindowMessage message;
};

// The message carried by `event`, or nullptr when it is another kind of event.
KVPLATFORM_EXPORT const WindowMessage* AsWindowMessage(QEvent* event);

// The class name the old platform knew a window by ("KvPro", "Pattern child", ...).
KVPLATFORM_EXPORT void SetWindowClass(QWidget* window, const char* className);
KVPLATFORM_EXPORT QString WindowClassOf(const QWidget* window);

// UI thread only: the first top-level window of that class (compared without regard to case).
KVPLATFORM_EXPORT QWidget* FindWindowByClass(const QString& className);

// UI thread only: delivers at once and returns when the receiver has handled it.
KVPLATFORM_EXPORT void SendWindowMessage(QWidget* target, int message, quintptr wParam = 0, qintptr lParam = 0);
KVPLATFORM_EXPORT void SendCommand(QWidget* target, int command, int notification = 0);

// Any thread: queued for the UI thread's event loop.
KVPLATFORM_EXPORT void PostWindowMessage(QObject* target, int message, quintptr wParam = 0, qintptr lParam = 0);
KVPLATFORM_EXPORT void PostCommand(QObject* target, int command);
// Any thread: the window of that class is looked up on the UI thread when the message arrives.
KVPLATFORM_EXPORT void PostMessageToWindowClass(const char* className, int message, quintptr wParam = 0,
                                                qintptr lParam = 0);
// Any thread: every top-level window that has a window class receives it.
KVPLATFORM_EXPORT void BroadcastWindowMessage(int message, quintptr wParam = 0, qintptr lParam = 0);

// WM_COMMAND carries the control id in wParam and the notification code in lParam's high word.
inline int CommandId(const WindowMessage& m) { return static_cast<int>(m.wParam & 0xFFFF); }
inline int CommandNotification(const WindowMessage& m) { return static_cast<int>((m.lParam >> 16) & 0xFFFF); }

}  // namespace kv
