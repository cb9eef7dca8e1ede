// Loading the library registers the window class "ZkCtrl" with the control factory, so control
// tables and dialog templates that name the class create the picture button; unloading it takes
// the class away again before the factory could call into unloaded code.
#include "buttons/zk_button.h"
#include "platform/controls.h"

namespace kv {

namespace {

struct ClassRegistration {
  ClassRegistration() {
    RegisterControlClass(QStringLiteral("ZkCtrl"), [](QWidget* parent, const ControlRow& row, QRect pixels) {
      return new ZkButton(parent, row.id, row.style | WS_CHILD | WS_VISIBLE, pixels.topLeft());
    });
  }
  ~ClassRegistration() { UnregisterControlClass(QStringLiteral("ZkCtrl")); }
};

const ClassRegistration registration;

}  // namespace

}  // namespace kv
