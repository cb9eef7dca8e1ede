/*
 * Shows the document's ticks per beat beside a fixed list of choices and stores the picked one
 * when button 1 closes the dialog. Only the row index passes from the list to ApplyTimeBaseRow, so
 * both sides rely on the order of kTimeBaseChoices.
 */
#include "pattern/time_base_dialog.h"

#include <QComboBox>

#include "pattern/relayout.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

constexpr int kChoiceList = 1054;
constexpr int kCurrentText = 1060;

const DialogTemplate kTimeBase{
    "TIMEBASE",
    "Time Base",
    10,
    "System",
    115,
    96,
    104,
    64,
    {
        {"&Ticks per Beat:", -1, "static", SS_LEFT, 7, 9, 54, 8},
        {"", kChoiceList, "combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 63, 7, 34, 40},
        {"", kCurrentText, "static", SS_CENTER, 4, 26, 96, 8},
        {"Button", 1, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 13, 41, 25, 16},
        {"Button", 2, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 64, 41, 25, 16},
    },
};

class TimeBaseDialog : public TemplateDialog {
 public:
  TimeBaseDialog(QWidget* owner, Document& doc) : TemplateDialog(kTimeBase, owner), doc_(doc) {}

 protected:
  void OnInit() override {
    SetItemText(kCurrentText, QString::fromStdString(TimeBaseCaption(doc_.ticksPerBeat)));
    if (auto* list = qobject_cast<QComboBox*>(Item(kChoiceList))) {
      list->clear();
      // Keep the table's order here, since a row is later read back by position: row 7 is 240.
      for (const int ticks : kTimeBaseChoices) list->addItem(QString::number(ticks));
      list->setCurrentIndex(kTimeBaseStartRow);
    }
  }

  void OnCommand(int id, int) override {
    if (id == 1) {
      // With no row selected the index is -1, outside the list, so the dialog closes and the time
      // base stays as it was.
      if (auto* list = qobject_cast<QComboBox*>(Item(kChoiceList))) ApplyTimeBaseRow(doc_, list->currentIndex());
      EndDialog(1);
    } else if (id == IDCANCEL_COMMAND) {
      EndDialog(1);
    }
  }

 private:
  Document& doc_;
};

}  // namespace

void RunTimeBaseDialog(QWidget* owner, Document& doc) {
  TimeBaseDialog dialog(owner, doc);
  dialog.RunModal();
}

}  // namespace kv
