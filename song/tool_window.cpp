#include "song/tool_window.h"

#include <vector>

#include <QCloseEvent>
#include <QMdiArea>

#include "app/frame_services.h"
#include "platform/classic_look.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/pictures.h"

namespace kv {

void ToolSubWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  showMinimized();
}

QMdiSubWindow* AddToolWindow(FrameServices& frame, QWidget* window, const char* iconName, QRect geometry) {
  auto* sub = new ToolSubWindow;
  // However the user sizes it, or Tile does, every control stays in sight.
  window->setMinimumSize(ControlsExtent(window));
  sub->setWidget(window);
  sub->setWindowIcon(QIcon(LoadModuleIcon("kvpro", QString::fromLatin1(iconName))));
  frame.mdiClient()->addSubWindow(sub);
  // The geometry first, so that restoring the icon later gives the window its place and size.
  sub->setGeometry(geometry);
  frame.PlaceToolWindowWhenRestored(sub);
  sub->showMinimized();
  return sub;
}

QMdiSubWindow* ToolSubWindowOf(QWidget* window) {
  return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

void BringUpToolWindow(FrameServices& frame, QWidget* window) {
  QMdiSubWindow* sub = ToolSubWindowOf(window);
  if (!sub) return;
  if (sub->isMinimized()) sub->showNormal();
  frame.mdiClient()->setActiveSubWindow(sub);
}

void WhenToolWindowActivated(FrameServices& frame, QWidget* window, std::function<void()> onActivated) {
  QObject::connect(frame.mdiClient(), &QMdiArea::subWindowActivated, window,
                   [window, onActivated](QMdiSubWindow* activated) {
                     if (activated && activated == ToolSubWindowOf(window)) onActivated();
                   });
  // An icon that was already the active child is not activated again when it is restored; the
  // user brings it up all the same and expects it to show the document as it is now.
  if (QMdiSubWindow* sub = ToolSubWindowOf(window)) {
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, window,
                     [onActivated](Qt::WindowStates before, Qt::WindowStates now) {
                       if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) onActivated();
                     });
  }
}

QFont ToolWindowFont(LayoutUnits units) {
  QFont font = OldPixelFont("Helv", 5 * units.unitY, true);
  // The old bold raster face was narrow; a condensed face keeps the labels clear of the values
  // that the tables place right after them ("Drum Kit:" and the kit name).
  font.setStretch(QFont::Condensed);
  return font;
}

void ApplyToolWindowLook(QWidget* window, LayoutUnits units) {
  ApplyClassicLook(window, kClassicWorkspace);
  const QFont font = ToolWindowFont(units);
  for (QObject* child : window->children())
    if (auto* control = qobject_cast<QWidget*>(child)) control->setFont(font);
}

int SelectedRow(const QListWidget* list) {
  if (!list) return -1;
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

void SelectRow(QListWidget* list, int row) {
  if (!list) return;
  if (row >= 0 && row < list->count()) {
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
  } else {
    list->clearSelection();
    list->setCurrentRow(-1);
  }
}

void SetTabStopsInDialogUnits(QListWidget* list, std::initializer_list<int> dialogUnits) {
  const int average = AverageCharWidth(QFontMetrics(list->font()));
  std::vector<int> pixels;
  for (int units : dialogUnits) pixels.push_back((units * average + 2) / 4);
  SetListTabStops(list, pixels);
}

}  // namespace kv
