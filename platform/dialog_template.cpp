#include "platform/dialog_template.h"

#include <deque>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "platform/classic_look.h"
#include "platform/fonts.h"
#include "platform/window_messages.h"
#include "platform/window_placement.h"

namespace kv {

namespace {
std::deque<DialogAction>& Actions() {
  static std::deque<DialogAction> actions;
  return actions;
}
}  // namespace

void PushDialogAction(DialogAction action) {
  Actions().push_back(std::move(action));
}
void ClearDialogActions() {
  Actions().clear();
}
bool HasDialogActions() {
  return !Actions().empty();
}

TemplateDialog::TemplateDialog(const DialogTemplate& tmpl, QWidget* owner) : QDialog(owner), owner_(owner) {
  setObjectName(QString::fromLatin1(tmpl.name));
  setWindowTitle(QString::fromLatin1(tmpl.caption ? tmpl.caption : ""));
  setWindowFlags(kDialogWindowFlags);
  // The picture buttons' grey faces were drawn for the classic dialog face, whatever the desktop.
  setPalette(ClassicPalette());
  setFont(OldFont(QString::fromLatin1(tmpl.fontFace ? tmpl.fontFace : "Helv"), tmpl.pointSize));
  // Dialog units: a quarter of the average character width and an eighth of the font's height.
  const QFontMetrics metrics(font());
  baseX_ = AverageCharWidth(metrics);
  baseY_ = std::max(1, metrics.height());
  const QRect frame = MapDialogRect(tmpl.x, tmpl.y, tmpl.width, tmpl.height);
  setFixedSize(frame.size());
  QStringList texts;
  for (const auto& row : tmpl.controls) {
    CreateControlAt(this, row, MapDialogRect(row.x, row.y, row.width, row.height));
    if (QString::fromLatin1(row.className) == QLatin1String("static") && row.text && *row.text &&
        (row.style & 0x0F) != SS_ICON)
      texts << QString::fromLatin1(row.text).simplified();
  }
  // A dialog without a caption is told to assistive tools by what it says; each names itself.
  if (windowTitle().isEmpty()) setAccessibleDescription(texts.join(' '));
}

QRect TemplateDialog::MapDialogRect(int x, int y, int w, int h) const {
  return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
}

QRect TemplateDialog::OwnerOnScreen() const {
  const QWidget* over = owner_ ? owner_.data() : QApplication::activeWindow();
  if (over && !over->isVisible()) over = over->window();
  if (!over || !over->isVisible()) return ScreenArea();
  return QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
}

QRect TemplateDialog::ScreenArea() const {
  const QWidget* over = owner_ ? owner_.data() : QApplication::activeWindow();
  const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
}

QSize TemplateDialog::FrameSize() const {
  if (windowFlags() & Qt::FramelessWindowHint) return size();
  // Known once the window manager has framed the dialog; before, its frame is taken to be that of the
  // window it belongs to.
  if (isVisible() && frameGeometry().size() != size()) return frameGeometry().size();
  const QWidget* top = owner_ ? owner_->window() : QApplication::activeWindow();
  if (!top) return size();
  const QRect outer = top->frameGeometry(), inner = top->geometry();
  return size() + QSize(outer.width() - inner.width(), outer.height() - inner.height());
}

void TemplateDialog::Place() {
  move(FramePositionOver(FrameSize(), OwnerOnScreen(), ScreenArea()));
}

void TemplateDialog::showEvent(QShowEvent* e) {
  if (!placed_ && !e->spontaneous()) {
    placed_ = true;
    Place();
  }
  QDialog::showEvent(e);
}

int TemplateDialog::RunModal() {
  OnInit();
  if (!Actions().empty()) {
    DialogAction action = std::move(Actions().front());
    Actions().pop_front();
    QTimer::singleShot(0, this, [this, action = std::move(action)] { action(*this); });
  }
  if (!ended_) exec();
  OnDestroy();
  return result_;
}

void TemplateDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  QDialog::done(result);
}

void TemplateDialog::Command(int id, int notification) {
  OnCommand(id, notification);
}

bool TemplateDialog::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    if (m->message == WM_COMMAND) OnCommand(CommandId(*m), CommandNotification(*m));
    return true;
  }
  return QDialog::event(e);
}

void TemplateDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    OnCommand(IDCANCEL_COMMAND, 0);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    int id = 1;
    for (QObject* child : children()) {
      auto* w = qobject_cast<QWidget*>(child);
      // A centred static has the default button's style bits too.
      const QString kind = ControlClass(w);
      if (w && (kind == "button" || kind == "zkctrl") && (ControlStyle(w) & 0x0F) == BS_DEFPUSHBUTTON &&
          ControlId(w) != 0) {
        id = ControlId(w);
        break;
      }
    }
    OnCommand(id, BN_CLICKED);
    return;
  }
  QDialog::keyPressEvent(e);
}

// The close box and the system menu's Close are the old IDCANCEL.
void TemplateDialog::reject() {
  if (!ended_) OnCommand(IDCANCEL_COMMAND, 0);
}

void TemplateDialog::done(int r) {
  if (!ended_) {
    result_ = r;
    ended_ = true;
  }
  QDialog::done(r);
}

}  // namespace kv
