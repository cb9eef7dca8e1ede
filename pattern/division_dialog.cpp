#include "pattern/division_dialog.h"

#include "pattern/relayout.h"
#include "platform/dialog_template.h"

namespace kv {

namespace {

constexpr int kDivisionsGroup = 309;
constexpr int kBeatsGroup = 311;

// The radio buttons are 2 units wider than the old template's 18: with today's indicator the labels
// "12" and "16" lost their last pixel.
const DialogTemplate kDivisionBox{
    "DIVISIONBOX",
    nullptr,
    10,
    "System",
    115,
    66,
    112,
    126,
    {
        {"2", 302, "button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 25, 20, 10},
        {"3", 303, "button", BS_AUTORADIOBUTTON, 7, 38, 20, 10},
        {"4", 304, "button", BS_AUTORADIOBUTTON, 27, 25, 20, 10},
        {"5", 305, "button", BS_AUTORADIOBUTTON, 27, 38, 20, 10},
        {"6", 306, "button", BS_AUTORADIOBUTTON, 47, 25, 20, 10},
        {"7", 307, "button", BS_AUTORADIOBUTTON, 47, 38, 20, 10},
        {"8", 308, "button", BS_AUTORADIOBUTTON, 67, 25, 20, 10},
        {"12", 312, "button", BS_AUTORADIOBUTTON, 67, 38, 20, 10},
        {"16", 316, "button", BS_AUTORADIOBUTTON, 87, 25, 20, 10},
        {"3", 333, "button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 28, 79, 20, 10},
        {"4", 334, "button", BS_AUTORADIOBUTTON, 66, 79, 20, 10},
        {"Division / beat", kDivisionsGroup, "button", BS_GROUPBOX, 5, 7, 104, 44},
        {"Beat / measure", kBeatsGroup, "button", BS_GROUPBOX, 5, 64, 104, 31},
        {"OK", 1, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 41, 105, 24, 14},
    },
};

class DivisionDialog : public TemplateDialog {
 public:
  DivisionDialog(QWidget* owner, Document& doc) : TemplateDialog(kDivisionBox, owner), doc_(doc) {
    // No caption: named for assistive tools by its command.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAccessibleName("Div/Beat");
    setStyleSheet("QDialog#DIVISIONBOX { border: 1px solid black; }");
    // The group boxes follow the radios in the template; underneath them they cannot take the clicks.
    for (const int id : {kDivisionsGroup, kBeatsGroup})
      if (QWidget* group = Item(id)) group->lower();
  }

 protected:
  void OnInit() override {
    SetChecked(this, kDivisionRadioBase + doc_.divisionsPerBeat, true);
    SetChecked(this, kBeatRadioBase + doc_.beatsPerMeasure, true);
  }

  void OnCommand(int id, int) override {
    if (id == IDCANCEL_COMMAND) EndDialog(IDCANCEL_COMMAND);
    if (id != 1) return;
    // With settings no radio shows (a damaged file), the grid keeps what it has.
    int divisions = doc_.divisionsPerBeat;
    for (const int d : kDivisionChoices)
      if (IsChecked(this, kDivisionRadioBase + d)) divisions = d;
    const int beats = IsChecked(this, kBeatRadioBase + 3) ? 3 : 4;
    RelayoutPatterns(doc_, divisions, beats);
    EndDialog(1);
  }

 private:
  Document& doc_;
};

}  // namespace

bool RunDivisionDialog(QWidget* owner, Document& doc) {
  DivisionDialog dialog(owner, doc);
  return dialog.RunModal() == 1;
}

}  // namespace kv
