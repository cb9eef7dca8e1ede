/*
 * Presents MDI child windows to assistive tools with their state, a description and the Restore
 * and Activate actions, and announces when one is minimized, restored or activated.
 * MakeMdiAccessible installs the factory for the whole program, then follows one area's
 * activations and adds its shortcuts. Call it before the area's child windows are first asked for
 * an interface, because Qt keeps the one it gets.
 */
#include "platform/mdi_accessible.h"

#include <memory>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShortcut>

#include "platform/modality.h"

namespace kv {

namespace {

QString Restore() {
  return QString::fromLatin1(kRestoreAction);
}
QString Activate() {
  return QString::fromLatin1(kActivateAction);
}

// `which` marks the flags that changed, not their new values; a listener reads those from state().
// A null window is accepted because subWindowActivated passes null when no child is active.
void AnnounceState(QMdiSubWindow* sub, const QAccessible::State& which) {
  if (!sub || !QAccessible::isActive()) return;
  QAccessibleStateChangeEvent event(sub, which);
  QAccessible::updateAccessibility(&event);
}

// A child window; minimized it is "collapsed" (the bridge knows no iconified state) and says so
// in its description.
class MdiChildInterface final : public QAccessibleWidget {
 public:
  explicit MdiChildInterface(QMdiSubWindow* sub) : QAccessibleWidget(sub, QAccessible::Window) {
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub](Qt::WindowStates before, Qt::WindowStates now) {
                       // The exclusive or keeps the bits that differ, so maximized to minimized is
                       // announced, while normal to maximized is not.
                       if ((before ^ now) & Qt::WindowMinimized) {
                         QAccessible::State which;
                         which.collapsed = true;
                         which.expandable = true;
                         AnnounceState(sub, which);
                         if (QAccessible::isActive()) {
                           QAccessibleEvent described(sub, QAccessible::DescriptionChanged);
                           QAccessible::updateAccessibility(&described);
                         }
                       }
                     });
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Sub()->windowTitle();
    if (t == QAccessible::Description) return Sub()->isMinimized() ? QStringLiteral("minimized") : QString();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QMdiArea* area = Sub()->mdiArea();
    s.active = area && area->activeSubWindow() == Sub();
    s.expandable = s.collapsed = Sub()->isMinimized();
    s.movable = !Sub()->isMaximized();
    s.sizeable = !Sub()->isMinimized() && !Sub()->isMaximized();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (Sub()->isMinimized() || Sub()->isMaximized()) names << Restore();
    names << Activate();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    QMdiSubWindow* sub = Sub();
    QMdiArea* area = sub->mdiArea();
    if (RefusedWhileModal(sub)) return;
    if (name == Restore()) {
      sub->showNormal();
      if (area) area->setActiveSubWindow(sub);
    } else if (name == Activate()) {
      if (area) area->setActiveSubWindow(sub);
    } else {
      // Names added by the base class in actionNames() are carried out there.
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  QMdiSubWindow* Sub() const { return static_cast<QMdiSubWindow*>(widget()); }
};

QAccessibleInterface* MdiFactory(const QString& className, QObject* object) {
  auto* sub = qobject_cast<QMdiSubWindow*>(object);
  // Qt asks with the object's own class name and then with those of its base classes, so a
  // subclass is served when the name QMdiSubWindow comes up.
  if (!sub || className != QLatin1String("QMdiSubWindow")) return nullptr;
  return new MdiChildInterface(sub);
}

}  // namespace

void MakeMdiAccessible(QMdiArea* area) {
  static const bool installed = [] {
    QAccessible::installFactory(&MdiFactory);
    return true;
  }();
  (void)installed;

  // Shared so that it outlives this call inside the lambda. The QPointer turns null when the
  // window is destroyed, and AnnounceState then skips it.
  auto last = std::make_shared<QPointer<QMdiSubWindow>>();
  QObject::connect(area, &QMdiArea::subWindowActivated, area, [last](QMdiSubWindow* now) {
    QAccessible::State which;
    which.active = true;
    if (*last != now) AnnounceState(last->data(), which);
    AnnounceState(now, which);
    *last = now;
  });

  // Ctrl+Tab is the area's own; Ctrl+F6 is what users of the old desktop press.
  QWidget* window = area->window();
  // Each call adds another pair of shortcuts to the window, and Qt treats equal key sequences as
  // ambiguous and activates neither, so one call per top-level window is the rule.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6), window);
  QObject::connect(next, &QShortcut::activated, area, &QMdiArea::activateNextSubWindow);
  auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), window);
  QObject::connect(previous, &QShortcut::activated, area, &QMdiArea::activatePreviousSubWindow);
}

}  // namespace kv
