/*
 * Presents a pattern window to Qt's accessibility as a tree: the window, then a table placed after
 * its child widgets, then cells made when first asked for. Table and cells keep no pattern data;
 * they read layout, document and focus from the window at each call. Ownership runs down the tree
 * by accessible id: the window's interface deletes the table, and the table deletes its cells.
 * Announcements take the same path from window to cell before sending an event, so the factory
 * must be installed before they can reach a cell.
 */
#include "pattern/pattern_grid_accessible.h"

#include <algorithm>
#include <map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include "document/document.h"
#include "pattern/grid_cell_text.h"
#include "pattern/pattern_window.h"
#include "platform/modality.h"

namespace kv {

namespace {

// The clamp keeps a step below this count inside a store row. The column count and the step checks
// of table and cells all rest on it, so they agree when the measure changes.
int StepsShown(const PatternWindow& w) {
  return std::clamp(w.document().StepsPerPattern(), 0, kMaxSteps);
}

// The handle belongs to the top-level widget and stays null until Qt has created its native
// window.
QWindow* TopLevelHandle(const PatternWindow* w) {
  return w ? w->window()->windowHandle() : nullptr;
}

// A rectangle in the window's client coordinates, on the screen.
QRect OnScreen(const PatternWindow& w, QRect r) {
  // Only the corner is mapped; the size is the same in both coordinate systems.
  return QRect(w.mapToGlobal(r.topLeft()), r.size());
}

class GridTable;

// One cell, known only by its line and step, so the same object stays right while the hits under
// it change. It must not outlive its table, which it holds by plain pointer.
class GridCellInterface final : public QAccessibleInterface,
                                public QAccessibleTableCellInterface,
                                public QAccessibleActionInterface {
 public:
  GridCellInterface(PatternWindow* window, GridTable* table, int line, int step)
      : window_(window), table_(table), line_(line), step_(step) {}

  // A cell already handed out turns invalid when the measure gets shorter: step 20 is valid with
  // 32 steps, not with 16. The line needs no check, because the table makes cells only for lines
  // inside the grid.
  bool isValid() const override { return window_ && step_ < StepsShown(*window_); }
  // Not backed by an object of its own: the window's object belongs to the window's interface.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return TopLevelHandle(window_); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return QString();
    const Document& d = window_->document();
    switch (t) {
      case QAccessible::Name:
        return QString::fromLatin1(CellDescription(d, window_->patternIndex(), line_, step_).c_str());
      case QAccessible::Value:
        // The stored loudness as a decimal number, 0 for an empty cell.
        return QString::number(d.store.Get(window_->patternIndex(), line_, step_));
      case QAccessible::Description:
        return QString::fromLatin1(
            (LineDescription(d.kit, line_) + ", " + StepDescription(step_, d.divisionsPerBeat)).c_str());
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const GridLayout g = window_->ComputeLayout();
    const CellBox c = CellInside(g, line_, step_);
    // The cell's box is relative to the grid's corner, so that corner is added first: a grid at 40
    // and a cell at 12 give x = 52 in the window.
    return OnScreen(*window_, QRect(g.gridLeft + c.left, g.gridTop + c.top, c.width, c.height));
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    const auto focus = window_->focusCell();
    s.focused = focus && focus->line == line_ && focus->step == step_;
    s.checkable = true;
    // Any loudness but 0 counts as checked; how loud the hit is shows in the value and not in the
    // state.
    s.checked = window_->document().store.Get(window_->patternIndex(), line_, step_) != 0;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // With several base classes each base has its own address, and the caller casts the void
    // pointer straight back to the requested type. Returning plain `this` would hand it the wrong
    // part of the object.
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return step_; }
  int rowIndex() const override { return line_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  // A press returns before the click is served: serving it may open the generator's dialog. Behind a
  // modal dialog neither action reaches the window.
  void doAction(const QString& name) override {
    if (!isValid()) return;
    PatternWindow* window = window_;
    // Copies for the posted call, which then does not need this cell object to be alive when it
    // runs.
    const int line = line_, step = step_;
    if (name == pressAction())
      PostUnlessModal(window, [window, line, step] { window->ActivateCell(line, step); });
    else if (name == setFocusAction() && !RefusedWhileModal(window))
      window->SetFocusCell(GridCell{line, step});
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
    return {};
  }

 private:
  // Becomes null when the window is destroyed, which makes isValid() false for a cell that a tool
  // still holds.
  QPointer<PatternWindow> window_;
  GridTable* table_;
  int line_;
  int step_;
};

// The grid as a table without selection: the selection queries answer empty and the select calls
// refuse.
class GridTable final : public QAccessibleInterface, public QAccessibleTableInterface {
 public:
  explicit GridTable(PatternWindow* window) : window_(window) {}
  ~GridTable() override {
    // The cells were registered by id, so they are deleted by id, which also takes them out of
    // Qt's cache.
    for (const auto& entry : cells_) QAccessible::deleteAccessibleInterface(entry.second);
  }

  // The interface of cell (line, step), made on first use and kept with the table.
  QAccessibleInterface* Cell(int line, int step) const {
    if (!window_ || line < 0 || line >= kLines || step < 0 || step >= StepsShown(*window_)) return nullptr;
    const int key = line * kMaxSteps + step;
    if (const auto it = cells_.find(key); it != cells_.end()) return QAccessible::accessibleInterface(it->second);
    auto* cell = new GridCellInterface(window_, const_cast<GridTable*>(this), line, step);
    // Registration gives the id that the destructor needs to delete the cell.
    cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
  }

  bool isValid() const override { return !window_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return TopLevelHandle(window_); }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!window_) return nullptr;
    // The point arrives in screen coordinates, while the hit test works in those of the window.
    const QPoint local = window_->mapFromGlobal(QPoint(x, y));
    const auto cell = GridHitTest(window_->ComputeLayout(), local.x(), local.y());
    return cell ? Cell(cell->line, cell->step) : nullptr;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    return columns > 0 && index >= 0 ? Cell(index / columns, index % columns) : nullptr;
  }
  int childCount() const override { return rowCount() * columnCount(); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || child->role() != QAccessible::Cell) return -1;
    const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    // A cell of another window's table is no child of this one.
    if (!cell || cell->table() != this) return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
  }
  QString text(QAccessible::Text t) const override {
    if (!window_) return QString();
    if (t == QAccessible::Name) return window_->Caption();
    if (t == QAccessible::Description)
      return QStringLiteral("%1 lines by %2 steps").arg(kLines).arg(StepsShown(*window_));
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!window_) return QRect();
    const GridLayout g = window_->ComputeLayout();
    return OnScreen(*window_, QRect(g.gridLeft, g.gridTop, g.GridWidth() + 1, g.GridHeight() + 1));
  }
  QAccessible::Role role() const override { return QAccessible::Table; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invalid = !window_;
    return s;
  }
  QAccessibleInterface* focusChild() const override {
    const auto focus = window_ ? window_->focusCell() : std::nullopt;
    // Null as well when the focus cell lies beyond the steps shown.
    return focus ? Cell(focus->line, focus->step) : nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override { return Cell(row, column); }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int column) const override {
    if (!window_ || column < 0 || column >= StepsShown(*window_)) return QString();
    return QString::fromLatin1(StepDescription(column, window_->document().divisionsPerBeat).c_str());
  }
  QString rowDescription(int row) const override {
    if (!window_ || row < 0 || row >= kLines) return QString();
    return QString::fromLatin1(LineDescription(window_->document().kit, row).c_str());
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return window_ ? StepsShown(*window_) : 0; }
  int rowCount() const override { return window_ ? kLines : 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  QPointer<PatternWindow> window_;
  // Mutable because const queries create cells on demand.
  mutable std::map<int, QAccessible::Id> cells_;
};

// Defined here because turning a GridTable pointer into its base needs the complete class.
QAccessibleInterface* GridCellInterface::parent() const {
  return table_;
}
QAccessibleInterface* GridCellInterface::table() const {
  return table_;
}

// Leaves the real child widgets to QAccessibleWidget and adds the grid, which is no widget, as one
// more child.
class PatternWindowInterface final : public QAccessibleWidget {
 public:
  explicit PatternWindowInterface(PatternWindow* w) : QAccessibleWidget(w, QAccessible::Client) {}
  ~PatternWindowInterface() override {
    // An id of 0 means that nobody ever asked for the grid.
    if (gridId_) QAccessible::deleteAccessibleInterface(gridId_);
  }

  GridTable* Grid() const {
    if (!grid_) {
      grid_ = new GridTable(patternWindow());
      gridId_ = QAccessible::registerAccessibleInterface(grid_);
    }
    return grid_;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return patternWindow()->Caption();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return QAccessibleWidget::childCount() + 1; }
  QAccessibleInterface* child(int index) const override {
    const int buttons = QAccessibleWidget::childCount();
    // The grid's index follows the child widgets: with four buttons they are 0 to 3 and the grid
    // is 4.
    if (index == buttons) return Grid();
    return index >= 0 && index < buttons ? QAccessibleWidget::child(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Compares with the stored pointer and not Grid(), so the question alone creates no table.
    if (child && child == grid_) return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The grid is tried first, since the base class finds only widgets.
    if (Grid()->rect().contains(x, y)) return Grid();
    return QAccessibleWidget::childAt(x, y);
  }
  QAccessibleInterface* focusChild() const override {
    // The focus cell is likewise unknown to the base class, so it is answered by the table.
    if (patternWindow()->focusCell()) return Grid()->focusChild();
    return QAccessibleWidget::focusChild();
  }

 private:
  // The cast holds because the factory creates this interface for a PatternWindow only.
  PatternWindow* patternWindow() const { return static_cast<PatternWindow*>(widget()); }

  mutable GridTable* grid_ = nullptr;
  mutable QAccessible::Id gridId_ = 0;
};

QAccessibleInterface* PatternWindowFactory(const QString&, QObject* object) {
  if (auto* w = qobject_cast<PatternWindow*>(object)) return new PatternWindowInterface(w);
  // Null lets Qt try its other factories for the object.
  return nullptr;
}

void (*announcementListener)(QAccessibleEvent*) = nullptr;

// While nobody listens no interface needs making.
bool Listening() {
  return announcementListener || QAccessible::isActive();
}

void Announce(QAccessibleEvent& event) {
  // The listener gets a pointer to the caller's local event, valid only during the call.
  if (announcementListener) announcementListener(&event);
  QAccessible::updateAccessibility(&event);
}

GridTable* GridOf(PatternWindow& window) {
  // The cast also yields null when Qt answers with no interface or one of another kind.
  auto* iface = dynamic_cast<PatternWindowInterface*>(QAccessible::queryAccessibleInterface(&window));
  return iface ? iface->Grid() : nullptr;
}

}  // namespace

void InstallPatternGridAccessibility() {
  // The static's initializer runs once, so repeated calls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(&PatternWindowFactory);
    return true;
  }();
  (void)installed;
}

void SetGridAnnouncementListener(void (*listener)(QAccessibleEvent*)) {
  // There is one slot: a new listener replaces the previous one.
  announcementListener = listener;
}

void AnnounceGridFocus(PatternWindow& window) {
  if (!Listening()) return;
  const auto focus = window.focusCell();
  GridTable* grid = GridOf(window);
  QAccessibleInterface* cell = grid && focus ? grid->Cell(focus->line, focus->step) : nullptr;
  if (cell) {
    QAccessibleEvent event(cell, QAccessible::Focus);
    Announce(event);
  } else {
    // Without a reachable cell the event names the window itself, so the focus is still reported.
    QAccessibleEvent event(&window, QAccessible::Focus);
    Announce(event);
  }
}

void AnnounceGridCellChanged(PatternWindow& window, int line, int step) {
  if (!Listening()) return;
  GridTable* grid = GridOf(window);
  QAccessibleInterface* cell = grid ? grid->Cell(line, step) : nullptr;
  if (!cell) return;
  // The cell's name includes the loudness, so it changes along with the hit.
  QAccessibleEvent named(cell, QAccessible::NameChanged);
  Announce(named);
  QAccessible::State changed;
  // In a state change event a set flag marks which state changed, not its new value; a tool reads
  // that from the cell's state().
  changed.checked = true;
  QAccessibleStateChangeEvent checked(cell, changed);
  Announce(checked);
}

}  // namespace kv
