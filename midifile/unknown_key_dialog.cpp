/*
 * Asks the user which kit line should play an imported key, and keeps the answer in the dialog
 * object until the modal run is over. OnInit fills in the key number and the line names, and
 * OnCommand accepts or refuses the button presses. The answer starts as kDroppedKey, so a dialog
 * that ends without a valid choice drops the key.
 */
#include "midifile/unknown_key_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "platform/dialog_template.h"
#include "platform/message_box.h"

namespace kv {

namespace {

const DialogTemplate kUnknownKey{
    "MIDINONSO",
    nullptr,
    8,
    "MS Sans Serif",
    86,
    66,
    165,
    114,
    {
        {"UNKNOWN KEY #:", -1, "static", SS_LEFT, 35, 11, 76, 8},
        {"", kUnknownKeyNumberText, "static", SS_LEFT, 113, 11, 24, 8},
        {"", 1958, "button", BS_GROUPBOX, 5, 24, 153, 24},
        {"I've encountered a key number you don't have in your actual Drum Kit.", -1, "static", SS_CENTER, 17, 31, 139,
         19},
        {"Replace with instrument:", -1, "static", SS_LEFT, 16, 58, 90, 8},
        {"", kUnknownKeyLineList, "combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 108, 56, 49, 84},
        {"Button", IDOK, "ZkCtrl", BS_DEFPUSHBUTTON | WS_TABSTOP, 37, 82, 28, 20},
        {"Button", IDCANCEL, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 101, 82, 28, 20},
    },
};

class UnknownKeyDialog : public TemplateDialog {
 public:
  UnknownKeyDialog(QWidget* owner, const Document& doc, int key)
      : TemplateDialog(kUnknownKey, owner), doc_(doc), key_(key) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The frameless window shows no title, so this gives screen readers a name to announce.
    setAccessibleName("Unknown Key");
  }

  std::uint8_t answer() const { return answer_; }

 protected:
  void OnInit() override {
    SetItemText(kUnknownKeyNumberText, QString::number(key_));
    // The explanation is two lines in its frame; the old static text wrapped by itself.
    for (auto* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) label->setWordWrap(true);
    if (auto* list = qobject_cast<QComboBox*>(Item(kUnknownKeyLineList))) {
      list->clear();
      // Every line is added in order, so a list index is also a line number; OnCommand relies on
      // this.
      for (int line = 0; line < kLines; ++line) list->addItem(QString::fromLatin1(doc_.kit.Name(line).c_str()));
      list->setCurrentIndex(-1);
      list->setFocus();
    }
  }

  void OnCommand(int id, int) override {
    if (id == IDCANCEL) {
      answer_ = kDroppedKey;
      EndDialog(IDCANCEL);
      return;
    }
    if (id != IDOK) return;
    auto* list = qobject_cast<QComboBox*>(Item(kUnknownKeyLineList));
    const int line = list ? list->currentIndex() : -1;
    if (line < 0 || line >= kLines) {
      // No line chosen is no answer: the user picks one or cancels to leave the key out.
      QApplication::beep();
      if (list) list->setFocus();
      return;
    }
    answer_ = static_cast<std::uint8_t>(line);
    EndDialog(IDOK);
  }

 private:
  const Document& doc_;
  int key_;
  std::uint8_t answer_ = kDroppedKey;
};

}  // namespace

std::uint8_t RunUnknownKeyDialog(QWidget* owner, const Document& doc, int key) {
  UnknownKeyDialog dialog(owner, doc, key);
  dialog.RunModal();
  // Read from the object while it is still alive; the modal result itself is not needed.
  return dialog.answer();
}

}  // namespace kv
