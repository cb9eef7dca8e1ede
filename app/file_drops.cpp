#include "app/file_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/frame_window.h"
#include "app/open_file.h"
#include "platform/message_box.h"
#include "platform/modality.h"

namespace kv {

namespace {

// The local files a drag carries; a drag of text or of remote addresses carries none.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

class FileDropFilter : public QObject {
 public:
  explicit FileDropFilter(FrameWindow& frame) : QObject(&frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &frame_) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = LocalFiles(drop->mimeData());
    if (files.isEmpty()) return false;
    // Behind a modal dialog a file opened now would replace the document under it.
    if (BlockingModalWindow(widget)) {
      drop->ignore();
      return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
      // The source waits for the drop to end: the questions and dialogs come after it has.
      QTimer::singleShot(0, &frame_, [this, files] { Open(files); });
    }
    return true;
  }

 private:
  void Open(const QStringList& files) {
    if (files.size() > 1) {
      ShowMessageBox(&frame_, "Drop one file at a time: Kelvorama Professional opens a single file.",
                     "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
      return;
    }
    OpenFileOfAnyKind(frame_, files.front().toStdString());
  }

  FrameWindow& frame_;
};

}  // namespace

QObject* InstallFileDrops(FrameWindow& frame) {
  frame.setAcceptDrops(true);
  auto* filter = new FileDropFilter(frame);
  qApp->installEventFilter(filter);
  return filter;
}

}  // namespace kv
