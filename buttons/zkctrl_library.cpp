// Loading the library registers the window class "ZkCtrl" with the control factory, so control
// tables and dialog templates that name the class create the picture button; unloading it takes
// the class away again before the factory could call into unloaded code.
#include "buttons/zk_button.h"
#include "buttons/zk_button_accessible.h"
#include "platform/controls.h"

namespace kv {

namespace {

struct ClassRegistration {
  ClassRegistration() {
    RegisterControlClass(QStringLiteral("ZkCtrl"), [](QWidget* parent, const ControlRow& row, QRect pixels) {
      auto* button = new ZkButton(parent, row.id, row.style | WS_CHILD | WS_VISIBLE, pixels.topLeft());
      button->SetName(QString::fromLatin1(row.text ? row.text : ""));
      return button;
    });
    InstallZkButtonAccessibility();
  }
  ~ClassRegistration() {
    RemoveZkButtonAccessibility();
    UnregisterControlClass(QStringLiteral("ZkCtrl"));
  }
};

const ClassRegistration registration;

}  // namespace

}  // namespace kv
