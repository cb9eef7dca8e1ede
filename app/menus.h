// The two menus, "KVMENU" (no pattern window active) and "PATTMENU" (a pattern window active),
// built from one table of items.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <vector>

namespace kv {

struct MenuItem {
  const char* text;  // nullptr: separator
  int command;       // 0 with a submenu
  std::vector<MenuItem> submenu = {};
};

struct MenuPopup {
  const char* title;
  std::vector<MenuItem> items;
};

// "PATTMENU" when `patternMenu`, else "KVMENU". "&Help" is the last popup.
std::vector<MenuPopup> MenuTable(bool patternMenu);

// The keys of a menu command (Ctrl+N, Ctrl+O, Ctrl+S for the file commands, Ctrl+Z for Undo,
// Ctrl+Shift+Z and Ctrl+Y for Redo), empty for most. Both
// menus carry them; only the installed one is in the menu bar, so a key never means two actions.
QList<QKeySequence> MenuShortcuts(int command);

// Builds the popups as menus owned by `owner`; every action carries its command number as data and
// the keys of MenuShortcuts.
std::vector<QMenu*> BuildMenus(const std::vector<MenuPopup>& table, QWidget* owner);

// The command number an action carries, 0 for none.
int ActionCommand(const QAction* action);

}  // namespace kv
