// The engine's reports reach the windows here: its message boxes on the UI thread, its posted
// window messages through the platform's messages, and the button library its dialog needs.
#include <dlfcn.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include "engine/engine_errors.h"
#include "engine/ui_notifier.h"
#include "engine_ui/engine_ui.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

// UI thread.
void ShowBox(const EngineMessage& m) {
  const bool deviceError = m.kind == EngineMessage::Kind::DeviceError;
  ShowMessageBox(deviceError ? QApplication::activeWindow() : nullptr, QString::fromStdString(m.text),
                 QString::fromStdString(m.caption), BoxButtons::Ok,
                 deviceError ? BoxIcon::Exclamation : BoxIcon::Error);
}

// Any non-real-time thread.
bool PresentAsBox(const EngineMessage& m) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return false;
  if (QThread::currentThread() == app->thread()) {
    ShowBox(m);
  } else {
    QMetaObject::invokeMethod(
        app, [m] { ShowBox(m); }, Qt::QueuedConnection);
  }
  return true;
}

// Notifier thread: the frame is found by its class name when the message arrives.
class WindowMessageSink final : public NotifierSink {
 public:
  void Deliver(const NotifierItem& item) override {
    switch (item.kind) {
      case NotifierItem::Kind::PostToFrame:
        PostMessageToWindowClass("KvPro", item.message, item.wParam, item.lParam);
        break;
      case NotifierItem::Kind::Broadcast:
        BroadcastWindowMessage(item.message, item.wParam, item.lParam);
        break;
      case NotifierItem::Kind::Error:
        ShowEngineErrorFromAnyThread(item.message);
        break;
      case NotifierItem::Kind::Retire:
        break;
    }
  }
};

// The folder of the binary this code is in: the button library sits beside it in the build tree.
QString OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// A missing button library is not reported: the dialog falls back to a plain OK button.
void LoadButtonLibrary(QLibrary& library) {
  const QString folder = OwnFolder();
  QStringList names;
  if (!folder.isEmpty()) names << folder + QStringLiteral("/zkctrl") << folder + QStringLiteral("/../lib/zkctrl");
  names << QStringLiteral("zkctrl");
  for (const QString& name : names) {
    library.setFileName(name);
    if (library.load()) return;
  }
}

}  // namespace

void StartEngineUi() {
  static bool started = false;
  if (started) return;
  started = true;
  // Kept loaded to the end of the process, as the dialogs made from its class may live that long.
  static QLibrary buttons;
  LoadButtonLibrary(buttons);
  // Never destroyed: the engine's own end (after this program's statics are gone) may still
  // deliver what a stopping playback posts.
  static NotifierSink* const sink = new WindowMessageSink;
  Notifier().SetWindowSink(sink);
  SetEngineMessagePresenter(&PresentAsBox);
}

}  // namespace kv
