// What the song window, the pattern list and the librarian share: the MDI child that only
// minimizes when it is closed, their look (background, bold control font), and the selection
// and tab stops of their list boxes.
#pragma once

#include <functional>
#include <initializer_list>

#include <QFont>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QRect>

#include "platform/layout_units.h"

namespace kv {

class FrameServices;

// A tool window lives as long as the frame: closing it only minimizes it, without activating it.
class ToolSubWindow : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

// Puts `window` into a tool sub-window of the frame's MDI client with its class icon, at
// `geometry` (pixels, the child's outer frame, in the MDI client), and shows it minimized.
QMdiSubWindow* AddToolWindow(FrameServices& frame, QWidget* window, const char* iconName, QRect geometry);

// The sub-window that holds `window`, or nullptr.
QMdiSubWindow* ToolSubWindowOf(QWidget* window);
// Restores the tool window when it is minimized, otherwise activates it.
void BringUpToolWindow(FrameServices& frame, QWidget* window);
// Calls `onActivated` each time the sub-window of `window` becomes the active MDI child or is
// restored from its icon.
void WhenToolWindowActivated(FrameServices& frame, QWidget* window, std::function<void()> onActivated);

// The controls' font: "Helv", bold. The old height of 8 fell on the raster face's smallest size;
// here it follows the layout units (10 pixels at the usual 2), so the labels stacked 6 units
// apart keep their lines clear of each other and the texts fit their controls.
QFont ToolWindowFont(LayoutUnits units);
// The application-workspace background, and the font on every control made so far.
void ApplyToolWindowLook(QWidget* window, LayoutUnits units);

// The row of the selected item, -1 when nothing is selected.
int SelectedRow(const QListWidget* list);
// Selects `row`; anything that is not a row of the list leaves the list without a selection.
void SelectRow(QListWidget* list, int row);
// Tab stops in dialog units (a quarter of the average character width of the list's font).
void SetTabStopsInDialogUnits(QListWidget* list, std::initializer_list<int> dialogUnits);

}  // namespace kv
