/*
 * Describes a ZkButton to Qt's accessibility layer. Once the factory is installed, Qt hands it
 * objects, and a ZkButton gets an interface that reads name, state and actions from the live
 * button at each query, keeping no copy. What the button does not answer itself goes to
 * QAccessibleWidget. A press is posted instead of run inside the call.
 */
#include "buttons/zk_button_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "buttons/zk_button.h"
#include "platform/modality.h"

namespace kv {

namespace {

class ZkButtonInterface final : public QAccessibleWidget {
 public:
  explicit ZkButtonInterface(ZkButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return Button()->Name();
      case QAccessible::Description:
        return Button()->accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const std::uint16_t bits = Button()->State();
    // Pushed or tracking counts as pressed only while ZK_OUTSIDE is clear: ZK_PUSHED alone gives
    // true, ZK_PUSHED with ZK_OUTSIDE gives false.
    s.pressed = (bits & (ZK_PUSHED | ZK_TRACKING)) && !(bits & ZK_OUTSIDE);
    s.disabled = (bits & ZK_DISABLED) != 0;
    s.defaultButton = (bits & ZK_DEFAULT) != 0;
    s.focused = (bits & ZK_FOCUSED) != 0;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (Button()->isEnabled()) names << pressAction();
    return names + QAccessibleWidget::actionNames();
  }
  // The click comes from the event loop once the caller has its answer: a click that opens a modal
  // dialog or message box would otherwise hold the assistive tool until the user closes it.
  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    ZkButton* button = Button();
    PostUnlessModal(button, [button] { button->Activate(); });
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  // The constructor accepts nothing but a ZkButton, which is what makes this unchecked cast valid.
  ZkButton* Button() const { return static_cast<ZkButton*>(widget()); }
};

QAccessibleInterface* ZkButtonFactory(const QString&, QObject* object) {
  // A null result tells Qt that this factory does not handle the object, so other widgets keep
  // their usual interface.
  if (auto* button = qobject_cast<ZkButton*>(object)) return new ZkButtonInterface(button);
  return nullptr;
}

}  // namespace

void InstallZkButtonAccessibility() {
  QAccessible::installFactory(&ZkButtonFactory);
}

void RemoveZkButtonAccessibility() {
  QAccessible::removeFactory(&ZkButtonFactory);
}

}  // namespace kv
