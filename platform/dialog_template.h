// Dialogs from templates in dialog units: caption, font, position, size and control rows.
// A dialog procedure becomes a small class with OnInit, OnCommand and the end of the dialog.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "platform/controls.h"
#include "platform/kvplatform_export.h"

namespace kv {

struct DialogTemplate {
  const char* name;     // "DIVISIONBOX", "COPYPATT", ... (the objectName of the dialog)
  const char* caption;  // nullptr or "" for none
  int pointSize;
  const char* fontFace;
  int x, y, width, height;           // dialog units
  std::vector<ControlRow> controls;  // positions and sizes in dialog units
};

inline constexpr int IDCANCEL_COMMAND = 2;

// A dialog's frame: a title bar with the close box only; a dialog is never minimized or maximized.
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

class KVPLATFORM_EXPORT TemplateDialog : public QDialog {
  Q_OBJECT
 public:
  TemplateDialog(const DialogTemplate& tmpl, QWidget* owner);

  // Runs the dialog modally and answers the value given to EndDialog (2 when closed otherwise).
  int RunModal();
  void EndDialog(int result);

  QWidget* Item(int id) const { return FindControl(this, id); }
  QString ItemText(int id, int maxChars = -1) const { return ControlText(this, id, maxChars); }
  void SetItemText(int id, const QString& text) { SetControlText(this, id, text); }
  // Dialog units to pixels with this dialog's font.
  QRect MapDialogRect(int x, int y, int w, int h) const;

  // Sends the command as if the control had been clicked (tests use it too).
  void Command(int id, int notification = 0);

 protected:
  virtual void OnInit() {}
  // Commands from the controls; Enter arrives as the default button's id (1 without one), Esc as 2.
  virtual void OnCommand(int id, int notification) = 0;
  virtual void OnDestroy() {}

  // Where the dialog goes as it is first shown: centred on its owner and inside the owner's screen.
  // The prompts that wait for a click into a grid place themselves beside it.
  virtual void Place();
  // The owner's rectangle on the screen (the frame's while the owner is hidden or an icon), and the
  // part of that screen that windows may use.
  QRect OwnerOnScreen() const;
  QRect ScreenArea() const;
  // The dialog's outer size on the screen: its title bar and borders as the window manager draws them.
  QSize FrameSize() const;

  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;
  void done(int r) override;

 private:
  QPointer<QWidget> owner_;
  bool placed_ = false;
  int baseX_ = 0, baseY_ = 0;
  int result_ = 2;
  bool ended_ = false;
};

// Tests: each modal dialog that opens takes the next action in the queue and runs it once the dialog
// is shown (the action typically fills fields and sends a command).
using DialogAction = std::function<void(TemplateDialog&)>;
KVPLATFORM_EXPORT void PushDialogAction(DialogAction action);
KVPLATFORM_EXPORT void ClearDialogActions();
KVPLATFORM_EXPORT bool HasDialogActions();

}  // namespace kv
