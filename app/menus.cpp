/*
 * Describes the two menus as plain data and turns that data into Qt menus. MenuTable gives the
 * popups for one menu, BuildMenus walks them into QMenu objects, and AddItems stores each entry's
 * command number in its action. ActionCommand later reads that number back, so code handling an
 * action needs neither its text nor its position. MenuShortcuts is looked up by the same number,
 * which gives a command the same keys in both menus.
 */
#include "app/menus.h"

#include "document/commands.h"

namespace kv {

// File goes in first and Help last whatever the argument. FrameWindow::FileMenu relies on this,
// taking the File popup with front().
std::vector<MenuPopup> MenuTable(bool patternMenu) {
  std::vector<MenuPopup> menus;
  menus.push_back({"&File",
                   {
                       {"&New", cmd::FileNew},
                       {"&Open", cmd::FileOpen},
                       {"&Save", cmd::FileSave},
                       {"Save &As...", cmd::FileSaveAs},
                       {patternMenu ? "Save &Midifile" : "Save &MidiFile",
                        0,
                        {{"Format 0", cmd::SaveMidiFormat0}, {"Format 1", cmd::SaveMidiFormat1}}},
                       {"&Import MIDI file...", cmd::ImportMidiFile},
                       {"Save &Audio...", cmd::SaveAudio},
                       {nullptr, 0},
                       {"A&bout", cmd::About},
                       {nullptr, 0},
                       {"E&xit", cmd::Exit},
                   }});
  // With Edit the table has five popups, without it four. Settings and Window therefore sit one
  // place later in the pattern menu, at index 2 and 3 instead of 1 and 2, so a fixed index does
  // not fit both.
  if (patternMenu) {
    menus.push_back({"&Edit ",
                     {
                         {"Copy &Song", cmd::CopySong},
                         {"&Clone Pattern", cmd::ClonePattern},
                         {"&Blank Pattern", cmd::BlankPattern},
                         {"&Delete Pattern", cmd::DeletePattern},
                         {"Clear &beat", cmd::ClearBeat},
                         {nullptr, 0},
                         {"Clear a l&ine", cmd::ClearLine},
                         {"Copy a &line", cmd::CopyLine},
                         {"&Move a line", cmd::MoveLine},
                         {nullptr, 0},
                         {"&Auto Generator", cmd::AutoGenerator},
                         {nullptr, 0},
                         {"&Undo", cmd::Undo},
                         {"&Redo", cmd::Redo},
                     }});
  }
  menus.push_back({"&Settings",
                   {
                       {"&Time Base", cmd::TimeBase},
                       {"Div/&Beat", cmd::DivBeat},
                       {"Midi &Configure", cmd::MidiConfigure},
                   }});
  menus.push_back({"&Window",
                   {
                       {"&Tile", cmd::Tile},
                       {"&Cascade", cmd::Cascade},
                       {"Arrange &Icons", cmd::ArrangeIcons},
                       {"Close &All Patterns", cmd::CloseAllPatterns},
                   }});
  menus.push_back({"&Help",
                   {
                       {"&Index", cmd::HelpIndex},
                       {"&Generalities", cmd::HelpGeneralities},
                       {"&Commercial", cmd::HelpCommercial},
                   }});
  return menus;
}

// Where a command has several keys, as Redo has, Qt treats the first as the primary one. An empty
// list leaves the action without keys.
QList<QKeySequence> MenuShortcuts(int command) {
  switch (command) {
    case cmd::FileNew:
      return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case cmd::FileOpen:
      return {QKeySequence(Qt::CTRL | Qt::Key_O)};
    case cmd::FileSave:
      return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    case cmd::Undo:
      return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
    case cmd::Redo:
      return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
    default:
      return {};
  }
}

namespace {
// Calls itself for nested entries: "Format 0" and "Format 1" become actions with their own
// commands, while the entry holding them becomes a menu and its 0 is not stored.
void AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
  for (const auto& item : items) {
    // This test has to come first: a separator's submenu is empty too, so it would otherwise end
    // up as an action without text.
    if (!item.text) {
      menu->addSeparator();
    } else if (!item.submenu.empty()) {
      AddItems(menu->addMenu(QString::fromLatin1(item.text)), item.submenu);
    } else {
      QAction* action = menu->addAction(QString::fromLatin1(item.text));
      action->setData(item.command);
      // The menu shows the keys beside the item's own text, which stays as it is.
      action->setShortcuts(MenuShortcuts(item.command));
    }
  }
}
}  // namespace

// The result keeps the table's order. The vector holds plain pointers; `owner` is the Qt parent
// that deletes the menus.
std::vector<QMenu*> BuildMenus(const std::vector<MenuPopup>& table, QWidget* owner) {
  std::vector<QMenu*> menus;
  for (const auto& popup : table) {
    auto* menu = new QMenu(QString::fromLatin1(popup.title), owner);
    AddItems(menu, popup.items);
    menus.push_back(menu);
  }
  return menus;
}

// Separators and the actions of submenus carry no data, and an empty QVariant converts to 0, so a
// loop over a whole popup can pass every action here.
int ActionCommand(const QAction* action) {
  return action ? action->data().toInt() : 0;
}

}  // namespace kv
