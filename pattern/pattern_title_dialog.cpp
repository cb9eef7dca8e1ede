/*
 * Asks for a title in a small modal popup and passes it to the pattern edits. The field is filled
 * from the current pattern when the dialog opens, and OK looks up the current pattern again, so
 * the title goes to whichever one is current then. The result tells the caller only whether OK
 * ended the dialog.
 */
#include "pattern/pattern_title_dialog.h"

#include "pattern/pattern_edits.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

const DialogTemplate kPatternName{
    "PATTERNAME",
    nullptr,
    10,
    "Arial",
    100,
    88,
    168,
    34,
    {
        {"Input new Pattern Title:", -1, "static", SS_LEFT, 3, 7, 82, 8},
        {"", 101, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 84, 6, 81, 12},
        {"OK", 1, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 59, 20, 24, 11},
    },
};

class PatternTitleDialog : public TemplateDialog {
 public:
  PatternTitleDialog(QWidget* owner, Document& doc) : TemplateDialog(kPatternName, owner), doc_(doc) {
    // A popup with a border and no caption, named for assistive tools by what it asks.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAccessibleName("Pattern Title");
    setStyleSheet("PatternTitleDialog, QDialog#PATTERNAME { border: 2px solid black; }");
  }

 protected:
  void OnInit() override {
    SetItemText(101, QString::fromLatin1(doc_.Title(doc_.currentPattern.load()).c_str()));
    if (QWidget* edit = Item(101)) edit->setFocus();
  }
  void OnCommand(int id, int) override {
    if (id == IDCANCEL_COMMAND) EndDialog(IDCANCEL_COMMAND);
    if (id != 1) return;
    // Latin-1 takes one byte per character, so the limit of kTitleBytes - 1 characters is a limit
    // in bytes too. Characters outside Latin-1 are lost.
    RetitlePattern(doc_, doc_.currentPattern.load(), ItemText(101, kTitleBytes - 1).toLatin1().toStdString());
    EndDialog(1);
  }

 private:
  Document& doc_;
};

}  // namespace

bool RunPatternTitleDialog(QWidget* owner, Document& doc) {
  PatternTitleDialog dialog(owner, doc);
  return dialog.RunModal() == 1;
}

}  // namespace kv
