/*
 * Checks the Ctrl keys of New, Open and Save in both menus the frame can show: the one with a
 * pattern window open and the one without. The table of shortcuts gives the expected text and
 * keys, and the same keys are then pressed into the focused widget. What they did is read from the
 * document or from the list of file dialogs shown. The tests start with a pattern window open, so
 * the pattern menu comes first in each loop and closing all patterns leads to the other.
 */
#include <QMenuBar>
#include <QTest>

#include "app/menus.h"
#include "document/commands.h"
#include "pattern/pattern_window.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

using kvtest::FrameFixture;

// Looks in the first popup of the menu bar as it is now, so call it again after the menus change.
// Null when the bar is empty or the command is not there.
QAction* FileMenuAction(QMainWindow& frame, int command) {
  const auto popups = frame.menuBar()->actions();
  if (popups.isEmpty() || !popups.front()->menu()) return nullptr;
  for (QAction* a : popups.front()->menu()->actions())
    if (ActionCommand(a) == command) return a;
  return nullptr;
}

struct ShortcutCase {
  int command;
  const char* text;
  QKeySequence keys;
};

// The tests below pick entries by position: 0 is New, 1 is Open, 2 is Save.
const ShortcutCase kFileShortcuts[] = {
    {cmd::FileNew, "&New", QKeySequence(Qt::CTRL | Qt::Key_N)},
    {cmd::FileOpen, "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
    {cmd::FileSave, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
};

class MenuShortcuts : public FrameFixture {
 protected:
  // Ctrl+key into whatever has the focus in the frame, as a user presses it.
  void Press(const QKeySequence& keys) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
    QTest::keyClick(target, static_cast<Qt::Key>(keys[0].key()), keys[0].keyboardModifiers());
    QTest::qWait(5);
  }
};

TEST_F(MenuShortcuts, FileItemsKeepTheirTextsAndShowTheirKeysInBothMenus) {
  for (const bool patternMenu : {true, false}) {
    SCOPED_TRACE(patternMenu ? "PATTMENU" : "KVMENU");
    if (!patternMenu) frame().DispatchCommand(cmd::CloseAllPatterns);
    ASSERT_EQ(frame().showsPatternMenu(), patternMenu);
    for (const ShortcutCase& c : kFileShortcuts) {
      QAction* action = FileMenuAction(frame(), c.command);
      ASSERT_NE(action, nullptr) << c.text;
      EXPECT_EQ(action->text(), c.text);
      EXPECT_EQ(action->shortcut(), c.keys) << c.text;
    }
    // Items without keys stay without.
    EXPECT_TRUE(FileMenuAction(frame(), cmd::FileSaveAs)->shortcut().isEmpty());
    EXPECT_TRUE(FileMenuAction(frame(), cmd::Exit)->shortcut().isEmpty());
  }
}

TEST_F(MenuShortcuts, CtrlNStartsANewDocumentOnceFromEitherMenu) {
  for (const bool patternMenu : {true, false}) {
    SCOPED_TRACE(patternMenu ? "PATTMENU" : "KVMENU");
    if (!patternMenu) frame().DispatchCommand(cmd::CloseAllPatterns);
    doc().store.Set(0, 3, 5, 127);
    frame().DispatchCommand(cmd::NewPattern);
    ASSERT_EQ(doc().patternCount, 2);
    // Keeps the question about saving from coming up before the new document.
    doc().modified = false;
    Press(kFileShortcuts[0].keys);
    EXPECT_EQ(doc().store.Get(0, 3, 5), 0);
    EXPECT_EQ(doc().patternCount, 1);
  }
}

TEST_F(MenuShortcuts, CtrlOAndCtrlSAskForAFileOnce) {
  struct Case {
    QKeySequence keys;
    bool saveDialog;
  };
  for (const Case& c : {Case{kFileShortcuts[1].keys, false}, Case{kFileShortcuts[2].keys, true}}) {
    SCOPED_TRACE(c.keys.toString().toStdString());
    doc().modified = false;
    ClearShownFileDialogs();
    // No file is chosen, as if the dialog was cancelled, so nothing is opened or written.
    PushFileDialogAnswer(std::nullopt);
    Press(c.keys);
    // Keys that were handled twice would show two dialogs here.
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    EXPECT_EQ(ShownFileDialogs()[0].save, c.saveDialog);
  }
}

}  // namespace
}  // namespace kv
