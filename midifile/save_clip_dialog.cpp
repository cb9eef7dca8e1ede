/*
 * Asks a yes or no question in a frameless modal dialog and returns 1 or 0; CopySongCommand goes
 * on only with 1.
 */
#include "midifile/save_clip_dialog.h"

#include "platform/dialog_template.h"
#include "platform/message_box.h"

namespace kv {

namespace {

const DialogTemplate kSaveClip{
    "SAVECLIP",
    nullptr,
    8,
    "Helv",
    137,
    94,
    140,
    88,
    {
        {"", 101, "button", BS_GROUPBOX, 8, 6, 124, 44},
        {"Save Song to Clipboard", -1, "static", SS_CENTER, 14, 17, 112, 8},
        {"for export?", -1, "static", SS_CENTER, 14, 31, 112, 8},
        {"Button", IDYES, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 22, 59, 36, 24},
        {"Button", IDNO, "ZkCtrl", BS_PUSHBUTTON | WS_TABSTOP, 82, 59, 36, 24},
    },
};

class SaveClipDialog : public TemplateDialog {
 public:
  // The template has no title and the window no frame, so the accessible name is what tells
  // assistive tools which dialog this is.
  explicit SaveClipDialog(QWidget* owner) : TemplateDialog(kSaveClip, owner) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAccessibleName("Copy Song");
  }

 protected:
  void OnInit() override {
    // Yes has the focus from the start, so the keyboard can answer at once.
    if (QWidget* yes = Item(IDYES)) yes->setFocus();
  }

  void OnCommand(int id, int) override {
    if (id == IDYES) EndDialog(1);
    // Esc and the close box are No.
    if (id == IDNO || id == IDCANCEL_COMMAND) EndDialog(0);
  }
};

}  // namespace

int RunSaveClipDialog(QWidget* owner) {
  SaveClipDialog dialog(owner);
  return dialog.RunModal();
}

}  // namespace kv
