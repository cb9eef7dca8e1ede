/*
 * Lets the user pick a source and a target line from two lists of instrument names, then copies or
 * moves the line. OnInit fills both lists in line order, so a selected row is itself the line
 * number that OnCommand hands to the pattern operation. The document is changed before the dialog
 * ends, and the end code tells the caller whether OK was pressed.
 */
#include "pattern/copy_line_dialog.h"

#include <QComboBox>

#include "pattern/pattern_ops.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

constexpr int kFromList = 1101;
constexpr int kToList = 1102;

const DialogTemplate kCopyLine{
    "COPYLINE",
    "Copy a line",
    8,
    "MS Sans Serif",
    134,
    91,
    117,
    94,
    {
        {"From line: ", -1, "static", SS_LEFT, 6, 18, 36, 8},
        {"", kFromList, "combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 46, 15, 55, 64},
        {"To line: ", -1, "static", SS_LEFT, 6, 41, 31, 8},
        {"", kToList, "combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 46, 40, 55, 57},
        {"Button", 1, "ZkCtrl", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 65, 36, 24},
    },
};

class CopyLineDialog : public TemplateDialog {
 public:
  CopyLineDialog(QWidget* owner, Document& doc, bool move) : TemplateDialog(kCopyLine, owner), doc_(doc), move_(move) {}

 protected:
  void OnInit() override {
    if (move_) setWindowTitle(QString::fromLatin1(kMoveLineCaption.data(), kMoveLineCaption.size()));
    for (const int id : {kFromList, kToList}) {
      auto* list = qobject_cast<QComboBox*>(Item(id));
      if (!list) continue;
      // Emptied first, since entries left from before would shift the rows away from the line
      // numbers.
      list->clear();
      for (int line = 0; line < kLines; ++line) list->addItem(QString::fromLatin1(doc_.kit.Name(line).c_str()));
      list->setCurrentIndex(0);
    }
  }

  void OnCommand(int id, int) override {
    // There is no Cancel button: Esc and the close box arrive as 2 and close it.
    if (id == IDCANCEL_COMMAND) EndDialog(IDCANCEL_COMMAND);
    // A cancel also reaches this test and returns here, before anything is copied.
    if (id != 1) return;
    const int from = SelectedRow(kFromList);
    const int to = SelectedRow(kToList);
    if (move_)
      MoveLine(doc_, from, to);
    else
      CopyLine(doc_, from, to);
    EndDialog(1);
  }

 private:
  int SelectedRow(int id) const {
    auto* list = qobject_cast<QComboBox*>(Item(id));
    // Gives -1 when the list is absent or has no selection; OnCommand passes that on unchecked.
    return list ? list->currentIndex() : -1;
  }

  Document& doc_;
  bool move_;
};

}  // namespace

bool RunCopyLineDialog(QWidget* owner, Document& doc, bool move) {
  CopyLineDialog dialog(owner, doc, move);
  // Esc ends the dialog with IDCANCEL_COMMAND, which is not 1, so it answers false.
  return dialog.RunModal() == 1;
}

}  // namespace kv
