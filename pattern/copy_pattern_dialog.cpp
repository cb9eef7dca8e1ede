/*
 * Asks for a pattern number and clones that pattern into a free slot. The field opens on a
 * suggested number; OK reads it back, checks it and makes the copy in one condition, and the
 * dialog ends with 1 only once the copy exists. A refusal leaves the dialog open for another try.
 */
#include "pattern/copy_pattern_dialog.h"

#include <QApplication>
#include <QLineEdit>

#include "pattern/pattern_ops.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

constexpr int kSourceField = 104;

const DialogTemplate kCopyPattern{
    "COPYPATT",
    "Copy Pattern",
    8,
    "Helv",
    124,
    126,
    142,
    78,
    {
        {"", 101, "button", BS_GROUPBOX, 5, 1, 134, 40},
        {"", 1, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 15, 49, 36, 24},
        {"Button", 2, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 86, 49, 36, 24},
        {"Copy pattern #:", -1, "static", SS_LEFT, 41, 9, 55, 8},
        {"to the next free pattern.", -1, "static", SS_CENTER, 24, 25, 99, 8},
        {"", kSourceField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 96, 8, 18, 12},
    },
};

class CopyPatternDialog : public TemplateDialog {
 public:
  CopyPatternDialog(QWidget* owner, Document& doc) : TemplateDialog(kCopyPattern, owner), doc_(doc) {}

 protected:
  void OnInit() override {
    SetItemText(kSourceField, QString::number(CloneDialogStartNumber(doc_)));
    if (QWidget* edit = Item(kSourceField)) edit->setFocus();
  }

  void OnCommand(int id, int) override {
    if (id == IDCANCEL_COMMAND) {
      // Ends with 0 rather than the command's own id, because RunCopyPatternDialog passes this
      // code straight to its caller.
      EndDialog(0);
      return;
    }
    if (id != 1) return;
    const auto source = ReadCloneSource(doc_, ItemText(kSourceField, kShortFieldChars).toStdString());
    // The order matters: source is dereferenced only after it is known to hold a value. A clone
    // that fails is refused in the same way as a bad number.
    if (!source || !CloneIntoFreeSlot(doc_, *source)) {
      // A number that names no pattern in use would copy from outside the patterns: ask again.
      QApplication::beep();
      if (auto* edit = qobject_cast<QLineEdit*>(Item(kSourceField))) {
        edit->setFocus();
        // With the whole text selected, the next digit typed replaces the refused number.
        edit->selectAll();
      }
      return;
    }
    EndDialog(1);
  }

 private:
  Document& doc_;
};

}  // namespace

int RunCopyPatternDialog(QWidget* owner, Document& doc) {
  CopyPatternDialog dialog(owner, doc);
  return dialog.RunModal();
}

}  // namespace kv
