/*
 * Replaces Qt's accessibility interface for the file list inside a QFileDialog with a plain
 * one-column list. The factory recognises the view and hands Qt a FolderList, which answers from
 * the live model and makes a FolderItem when a tool asks for a row. Qt's accessibility registry
 * holds the items while the list keeps their ids, dropping them when the folder or its row count
 * changes. The factory has to be installed before the view is first asked for its interface,
 * because Qt keeps the one it gets.
 */
#include "platform/folder_list_accessible.h"

#include <map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileDialog>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

#include "platform/modality.h"

namespace kv {

namespace {

// One row of the folder; not backed by an object of its own.
class FolderItem final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  FolderItem(QListView* view, QAccessibleInterface* list, const QModelIndex& index)
      : view_(view), list_(list), index_(index) {}

  int row() const { return index_.row(); }

  // A row goes stale when the view is destroyed, when the model drops it, or when the view moves
  // to another folder. In the last case the index can still be valid, so its parent is compared
  // with the root. text, rect, state and doAction test this before they touch the view.
  bool isValid() const override { return view_ && index_.isValid() && index_.parent() == view_->rootIndex(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return list_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return QString();
    return index_.data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = view_->visualRect(index_);
    // visualRect answers in viewport coordinates, so the corner is mapped from the viewport;
    // mapped from the view, it would be off by the frame.
    return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index_);
    s.focused = view_->currentIndex() == QModelIndex(index_);
    s.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index_));
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // As Qt's own rows: Toggle selects the row, which the dialog takes as the file chosen.
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override {
    if (!isValid() || name != toggleAction() || RefusedWhileModal(view_)) return;
    view_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QListView> view_;
  // Not owned. The list deletes its items in its own destructor, so this pointer stays good for as
  // long as the item lives.
  QAccessibleInterface* list_;
  QPersistentModelIndex index_;
};

class FolderList final : public QAccessibleWidget {
 public:
  explicit FolderList(QListView* view) : QAccessibleWidget(view, QAccessible::List) {}
  ~FolderList() override { Forget(); }

  int childCount() const override {
    const QAbstractItemModel* model = View()->model();
    return model ? model->rowCount(View()->rootIndex()) : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return Item(View()->model()->index(index, View()->modelColumn(), View()->rootIndex()));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* item = dynamic_cast<const FolderItem*>(child);
    return item && item->isValid() ? item->row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? Item(index) : nullptr;
  }
  // The view's current index can lie outside the folder shown; only a direct child of the root
  // counts as a row of this list.
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    return current.isValid() && current.parent() == View()->rootIndex() ? Item(current) : nullptr;
  }

 private:
  QListView* View() const { return static_cast<QListView*>(widget()); }

  // The interface of the row at `index`, made on first use and kept while the folder and its number
  // of rows stay the same (the dialog reads a folder bit by bit).
  QAccessibleInterface* Item(const QModelIndex& index) const {
    // A folder read in steps changes its count: with 40 rows remembered and 41 now present, the
    // items are dropped and made again on demand. rows_ starts at -1, which equals no row count,
    // so the first call records the folder.
    if (root_ != QPersistentModelIndex(View()->rootIndex()) || rows_ != childCount()) {
      Forget();
      root_ = View()->rootIndex();
      rows_ = childCount();
    }
    const QPersistentModelIndex key(index);
    if (const auto it = items_.find(key); it != items_.end()) {
      QAccessibleInterface* known = QAccessible::accessibleInterface(it->second);
      if (known && known->isValid()) return known;
      // An entry is of use only while Qt still knows its id and the row is valid. A dead one has
      // to be erased, since emplace below does not replace the value of a key already there.
      QAccessible::deleteAccessibleInterface(it->second);
      items_.erase(it);
    }
    auto* item = new FolderItem(View(), const_cast<FolderList*>(this), index);
    // Registering passes ownership to Qt, so an item is deleted by its id and not with delete.
    items_.emplace(key, QAccessible::registerAccessibleInterface(item));
    return item;
  }
  void Forget() const {
    for (const auto& entry : items_) QAccessible::deleteAccessibleInterface(entry.second);
    items_.clear();
  }

  mutable std::map<QPersistentModelIndex, QAccessible::Id> items_;
  mutable QPersistentModelIndex root_;
  mutable int rows_ = -1;
};

QAccessibleInterface* FolderListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QListView*>(object);
  // Null tells Qt to go on to its other factories, so lists outside a file dialog keep their usual
  // interface.
  if (!view || view->objectName() != QLatin1String("listView")) return nullptr;
  for (QObject* o = view->parent(); o; o = o->parent())
    if (qobject_cast<QFileDialog*>(o)) return new FolderList(view);
  return nullptr;
}

}  // namespace

void InstallFolderListAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&FolderListFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace kv
