// The style dialog a dialog editor opens for a placed picture button (template 100, "ZK Control
// Style"): caption, control identifier, button type and the tab stop, disabled and group
// attributes, written back into the editor's style block on OK.
#pragma once

#include "buttons/global_memory.h"
#include "platform/dialog_template.h"

namespace kv {

const DialogTemplate& StyleDialogTemplate();

// The style bits the dialog shows; on OK these are rebuilt from the dialog and every other bit of
// the control's style is kept as it was.
inline constexpr std::uint32_t kStyleDialogBits = 0x0F | WS_TABSTOP | WS_DISABLED | WS_GROUP;

class StyleDialog : public TemplateDialog {
  Q_OBJECT
 public:
  // `params` is the parameter block: the style block's handle and the editor's two routines.
  StyleDialog(QWidget* owner, GlobalHandle params);

 protected:
  void OnInit() override;
  void OnCommand(int id, int notification) override;
  void OnDestroy() override;

 private:
  bool Save();
};

}  // namespace kv
