#include "platform/controls_accessible.h"

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "platform/controls.h"
#include "platform/modality.h"

namespace kv {

namespace {

constexpr char kReadoutProperty[] = "kvReadout";
constexpr char kReadoutTextProperty[] = "kvReadoutText";
constexpr char kGroupProperty[] = "kvControlGroup";

QString WithoutMnemonicMarks(const QString& text) {
  QString plain = text;
  plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return plain;
}

bool IsReadout(const QObject* object) {
  return object && object->property(kReadoutProperty).toBool();
}

// What a read-out says: the text it was given (a picture's meaning), else what it shows.
QString ReadoutValue(const QWidget* field) {
  const QVariant given = field->property(kReadoutTextProperty);
  if (given.isValid()) return given.toString();
  const auto* label = qobject_cast<const QLabel*>(field);
  return label ? label->text() : QString();
}

// A read-out is a label whose name is its caption and whose text is the value; a numeric value is
// also a value, so a reader can be told of each change while the field counts.
class ReadoutInterface final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleValueInterface {
 public:
  explicit ReadoutInterface(QWidget* field) : QAccessibleWidget(field, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Value();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ValueInterface && Number()) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The text, read only and without a caret.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString value = Value();
    if (end < 0 || end > value.size()) end = static_cast<int>(value.size());
    start = std::clamp(start, 0, end);
    return value.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Value().size()); }
  QRect characterRect(int) const override { return rect(); }
  int offsetAtPoint(const QPoint&) const override { return 0; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

  QVariant currentValue() const override { return Number().value_or(0); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return QVariant(); }
  QVariant minimumValue() const override { return QVariant(); }
  // Nothing to step: a read-out only shows what the program counts.
  QVariant minimumStepSize() const override { return 0; }

 private:
  QString Value() const { return ReadoutValue(widget()); }
  std::optional<int> Number() const {
    bool ok = false;
    const int n = Value().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
  }
};

// A drop-down list with a caption. Qt's own combo box on this desktop reports its value as its name
// and leaves the caption to the relation; a reader that reads only names would hear "10" for the
// channel list. This one is named by its caption and tells its value as the value, and keeps what
// a reader needs of Qt's: the list of choices as its child and an action to open it.
class NamedComboBoxInterface final : public QAccessibleWidget {
 public:
  explicit NamedComboBoxInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return Box()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && Box()->view() ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && Box()->view() && child->object() == Box()->view() ? 0 : -1;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const bool open = Box()->view() && Box()->view()->isVisible();
    s.expandable = true;
    s.expanded = open;
    s.collapsed = !open;
    return s;
  }
  QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (RefusedWhileModal(Box())) return;
    if (Box()->view() && Box()->view()->isVisible())
      Box()->hidePopup();
    else
      Box()->showPopup();
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// A push button, check box or radio button of a control table, as Qt's own interface presents it,
// except that its actions are refused while a modal dialog holds the program: an assistive tool
// could otherwise click a window that the dialog blocks for the mouse and the keys.
class TableButtonInterface final : public QAccessibleWidget {
 public:
  explicit TableButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, RoleOf(button)) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return Button()->accessibleName().isEmpty() ? WithoutMnemonicMarks(Button()->text())
                                                    : Button()->accessibleName();
      case QAccessible::Accelerator:
        return QKeySequence::mnemonic(Button()->text()).toString(QKeySequence::NativeText);
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = Button()->isCheckable();
    s.checked = Button()->isChecked();
    s.pressed = Button()->isDown();
    if (const auto* push = qobject_cast<const QPushButton*>(Button())) s.defaultButton = push->isDefault();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (Button()->isEnabled()) names << (Button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!Button()->isEnabled()) return;
    if (name != pressAction() && name != toggleAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    if (RefusedWhileModal(Button())) return;
    // Both return at once: the click follows from the event loop, and a toggle changes the check
    // alone, as Qt's own buttons do.
    if (name == toggleAction() && Button()->isCheckable())
      Button()->toggle();
    else
      Button()->animateClick();
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    const QKeySequence key = QKeySequence::mnemonic(Button()->text());
    if ((name == pressAction() || name == toggleAction()) && !key.isEmpty()) return {key.toString()};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  static QAccessible::Role RoleOf(const QAbstractButton* button) {
    if (qobject_cast<const QRadioButton*>(button)) return QAccessible::RadioButton;
    if (qobject_cast<const QCheckBox*>(button)) return QAccessible::CheckBox;
    return QAccessible::Button;
  }
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* ControlFactory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (className == QLatin1String("QLabel") && IsReadout(object)) return new ReadoutInterface(widget);
  if (className == QLatin1String("QComboBox") && !widget->accessibleName().isEmpty())
    return new NamedComboBoxInterface(static_cast<QComboBox*>(widget));
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && IsTableControl(button))
    return new TableButtonInterface(button);
  if (className == QLatin1String("QWidget") && IsControlGroup(object))
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  return nullptr;
}

// Marks `field` a read-out. An interface Qt made for it before (a shown label announces itself) is
// dropped, so the next question makes the read-out's.
// Qt makes and keeps a widget's interface at the first change the widget announces, whether or not a
// tool listens; one made before the control was ours to describe is dropped, so the next question
// makes ours.
template <class Ours>
void DropEarlierInterface(QWidget* control) {
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
  if (made && !dynamic_cast<Ours*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Marks `field` a read-out (a shown label announces itself before it is one).
void MarkReadout(QWidget* field) {
  if (IsReadout(field)) return;
  field->setProperty(kReadoutProperty, true);
  DropEarlierInterface<ReadoutInterface>(field);
}

void Announce(QWidget* field, const QString& before) {
  if (!QAccessible::isActive()) return;
  const QString now = ReadoutValue(field);
  if (now == before) return;
  QAccessibleTextUpdateEvent text(field, 0, before, now);
  QAccessible::updateAccessibility(&text);
  bool numeric = false;
  const int value = now.toInt(&numeric);
  if (numeric) {
    QAccessibleValueChangeEvent changed(field, value);
    QAccessible::updateAccessibility(&changed);
  }
}

}  // namespace

void InstallControlAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&ControlFactory);
    return true;
  }();
  (void)installed;
}

QString CaptionAsName(const QString& caption) {
  QString name = WithoutMnemonicMarks(caption).simplified();
  while (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

void NameControl(const QWidget* parent, int id, const QString& name, const QString& description) {
  QWidget* control = FindControl(parent, id);
  if (!control) return;
  control->setAccessibleName(name);
  control->setToolTip(name);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

void LabelControl(const QWidget* parent, int captionId, int controlId) {
  auto* caption = qobject_cast<QLabel*>(FindControl(parent, captionId));
  QWidget* control = FindControl(parent, controlId);
  if (!caption || !control) return;
  // The buddy is what Qt reports as the labelled-by relation.
  caption->setBuddy(control);
  InstallControlAccessibility();
  control->setAccessibleName(CaptionAsName(caption->text()));
  // A drop-down list asked for before it had its name got Qt's own interface: drop it, so the next
  // question makes the named one.
  if (auto* box = qobject_cast<QComboBox*>(control)) {
    // The chosen item is the selected one of the list of choices, also while the list is closed:
    // that is where a reader finds the value of a list named by its caption.
    const auto selectChosen = [box](int index) {
      if (box->view() && box->view()->selectionModel())
        box->view()->selectionModel()->select(box->model()->index(index, box->modelColumn()),
                                              QItemSelectionModel::ClearAndSelect);
    };
    selectChosen(box->currentIndex());
    QObject::connect(box, &QComboBox::currentIndexChanged, box, selectChosen);
    DropEarlierInterface<NamedComboBoxInterface>(control);
  }
}

void MakeReadout(const QWidget* parent, int captionId, int fieldId) {
  if (QWidget* field = FindControl(parent, fieldId)) MarkReadout(field);
  LabelControl(parent, captionId, fieldId);
}

void MakeReadout(const QWidget* parent, int fieldId, const QString& name) {
  QWidget* field = FindControl(parent, fieldId);
  if (!field) return;
  MarkReadout(field);
  field->setAccessibleName(name);
}

void SetReadoutText(const QWidget* parent, int fieldId, const QString& text) {
  QWidget* field = FindControl(parent, fieldId);
  if (!field) return;
  const QString before = ReadoutValue(field);
  field->setProperty(kReadoutTextProperty, text);
  Announce(field, before);
}

void DescribeTableControl(QWidget* control) {
  // A push button made the default announces that while it is being made.
  if (qobject_cast<QAbstractButton*>(control)) DropEarlierInterface<TableButtonInterface>(control);
}

void AnnounceTextChange(QWidget* control, const QString& before) {
  if (IsReadout(control) && !control->property(kReadoutTextProperty).isValid()) Announce(control, before);
}

QWidget* CreateControlGroup(QWidget* parent, const QString& name, QRect geometry) {
  InstallControlAccessibility();
  auto* group = new QWidget(parent);
  group->setProperty(kGroupProperty, true);
  group->setAccessibleName(name);
  group->setGeometry(geometry);
  group->show();
  return group;
}

bool IsControlGroup(const QObject* object) {
  return object && object->property(kGroupProperty).toBool();
}

}  // namespace kv
