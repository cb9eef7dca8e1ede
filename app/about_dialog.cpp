/*
 * Describes a small fixed window as a table of controls and runs it modally on the stack, so the
 * caller continues only after the dialog has ended.
 */
#include "app/about_dialog.h"

#include "platform/dialog_template.h"
#include "platform/pictures.h"

namespace kv {

namespace {

const DialogTemplate kPresentation{
    "PRESENTATION",
    "Kelvorama",
    8,
    "Helv",
    114,
    77,
    144,
    150,
    {
        {"KELVORAMA", -1, "static", SS_CENTER, 0, 17, 144, 8},
        {"PROFESSIONAL v. 1.10", -1, "static", SS_CENTER, 0, 27, 144, 8},
        {"prosp", 100, "static", SS_ICON, 9, 15, 18, 20},
        {"Universal Drums Editor/Sequencer", -1, "static", SS_CENTER, 10, 38, 127, 8},
        {"", 1, "ZkCtrl", BS_PUSHBUTTON, 51, 115, 36, 24},
    },
};

class AboutDialog : public TemplateDialog {
 public:
  explicit AboutDialog(QWidget* owner) : TemplateDialog(kPresentation, owner) {
    // The system-modal box of the old platform: nothing else of the program takes input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    // The picture goes in by control id, so 100 here has to stay the id of the SS_ICON row in the
    // table.
    SetStaticIcon(this, 100, LoadModuleIcon("kvpro", "PROSP"));
  }

 protected:
  void OnCommand(int id, int) override {
    // Id 1 is the push button of the table; the cancel command ends the box the same way.
    if (id == 1 || id == IDCANCEL_COMMAND) EndDialog(1);
  }
};

}  // namespace

void RunAboutDialog(QWidget* owner) {
  AboutDialog dialog(owner);
  dialog.RunModal();
}

}  // namespace kv
