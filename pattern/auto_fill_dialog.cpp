/*
 * Collects a density and a loudness for random hits on one line and hands them to
 * AutoFillFromDialog, which does the work on the document. OnInit shows the line's name and checks
 * a radio button; OnCommand reads the controls back on OK. The dialog judges neither value itself,
 * so an unusable entry simply places no hits.
 */
#include "pattern/auto_fill_dialog.h"

#include <array>

#include "pattern/pattern_ops.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

constexpr int kInstrumentText = 1956;
constexpr int kFeelField = 1957;
constexpr int kGroupBox = 61;
// Control ids, which must agree with the template below and with the loudness table in
// auto_generator.cpp.
constexpr std::array<int, 4> kLoudnessRadios{130, 160, 190, 127};

const DialogTemplate kAutoFillEdit{
    "AUTOFILLEDIT",
    "INSTRUMENT AUTO-GENERATION",
    10,
    "System",
    85,
    74,
    142,
    130,
    {
        {"30", 130, "button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 102, 43, 26, 10},
        {"60", 160, "button", BS_AUTORADIOBUTTON, 102, 54, 21, 10},
        {"90", 190, "button", BS_AUTORADIOBUTTON, 102, 65, 26, 10},
        {"127", 127, "button", BS_AUTORADIOBUTTON, 102, 76, 24, 10},
        {"Loud:", -1, "static", SS_LEFT, 77, 60, 18, 8},
        {"You are generating pattern for:", -1, "static", SS_CENTER, 15, 6, 108, 8},
        {"", kInstrumentText, "static", SS_CENTER, 24, 19, 96, 8},
        {"Feel (%):", -1, "static", SS_LEFT, 11, 51, 34, 8},
        {"", kFeelField, "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, 16, 66, 16, 12},
        {"Button", 1, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 30, 105, 25, 16},
        {"Button", 2, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 78, 105, 25, 16},
        {"", kGroupBox, "button", BS_GROUPBOX, 7, 32, 127, 62},
    },
};

class AutoFillDialog : public TemplateDialog {
 public:
  AutoFillDialog(QWidget* owner, Document& doc, int line, int loudness, AutoFillRandom& random)
      : TemplateDialog(kAutoFillEdit, owner), doc_(doc), line_(line), loudness_(loudness), random_(random) {
    // The group box comes last in the template; kept underneath, it cannot take the radios' clicks.
    if (QWidget* group = Item(kGroupBox)) group->lower();
  }

 protected:
  void OnInit() override {
    if (line_ >= 0 && line_ < kLines) SetItemText(kInstrumentText, QString::fromLatin1(doc_.kit.Name(line_).c_str()));
    // A loudness other than 30, 60, 90 or 127, such as 100, has no radio button and leaves all
    // four unchecked.
    if (const auto radio = RadioForLoudness(loudness_)) SetChecked(this, *radio, true);
  }

  void OnCommand(int id, int) override {
    // Both ways out end with 1, and the caller ignores the result; cancelling differs only in
    // skipping the fill.
    if (id == IDCANCEL_COMMAND) {
      EndDialog(1);
      return;
    }
    if (id != 1) return;
    // No radio button has id 0, so with none checked the lookup finds no loudness and the document
    // stays unchanged.
    int checked = 0;
    for (const int radio : kLoudnessRadios)
      if (IsChecked(this, radio)) checked = radio;
    // Runs before EndDialog, while the field's text can still be read.
    AutoFillFromDialog(doc_, line_, ItemText(kFeelField, kShortFieldChars).toStdString(), checked, random_);
    EndDialog(1);
  }

 private:
  Document& doc_;
  int line_;
  int loudness_;
  AutoFillRandom& random_;
};

}  // namespace

void RunAutoFillDialog(QWidget* owner, Document& doc, int line, int loudness, AutoFillRandom& random) {
  AutoFillDialog dialog(owner, doc, line, loudness, random);
  dialog.RunModal();
}

}  // namespace kv
