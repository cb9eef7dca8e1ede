/*
 * Describes the picture button to Qt Designer and builds the live widgets placed on its forms. The
 * object keeps no state of its own, so its answers do not depend on the order in which Designer
 * asks.
 */
#include "buttons/designer/zkctrl_designer_plugin.h"

#include "buttons/zk_button.h"
#include "platform/pictures.h"

namespace kv {

ZkCtrlDesignerPlugin::ZkCtrlDesignerPlugin(QObject* parent) : QObject(parent) {}

QString ZkCtrlDesignerPlugin::name() const {
  return QStringLiteral("kv::ZkButton");
}

QString ZkCtrlDesignerPlugin::group() const {
  return QStringLiteral("Kelvorama");
}

QString ZkCtrlDesignerPlugin::toolTip() const {
  return QStringLiteral("Picture push button (ZkCtrl)");
}

QString ZkCtrlDesignerPlugin::whatsThis() const {
  return QStringLiteral(
      "A push button that shows a picture chosen by its control id: 1 OK, 2 Cancel, 6 Yes, 7 No, or the "
      "application's bitmap 1000 + id.");
}

// Ends up as an include in the code generated from a form, so it must resolve on the include path
// of the projects using it.
QString ZkCtrlDesignerPlugin::includeFile() const {
  return QStringLiteral("buttons/zk_button.h");
}

QIcon ZkCtrlDesignerPlugin::icon() const {
  // the toolbox picture of the default push button, as the old editor showed it
  return QIcon(LoadModuleBitmap(QStringLiteral("zkctrl"), 101).value_or(QPixmap()));
}

bool ZkCtrlDesignerPlugin::isContainer() const {
  return false;
}

QWidget* ZkCtrlDesignerPlugin::createWidget(QWidget* parent) {
  return new ZkButton(parent);
}

// The class attribute has to match name(), or Designer cannot tie the markup to this plugin.
QString ZkCtrlDesignerPlugin::domXml() const {
  return QStringLiteral(
      "<ui language=\"c++\">\n"
      " <widget class=\"kv::ZkButton\" name=\"okButton\">\n"
      "  <property name=\"controlId\"><number>1</number></property>\n"
      "  <property name=\"defaultButton\"><bool>true</bool></property>\n"
      " </widget>\n"
      "</ui>\n");
}

}  // namespace kv
