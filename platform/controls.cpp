#include "platform/controls.h"

#include <map>

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTimer>

#include "platform/controls_accessible.h"
#include "platform/modality.h"
#include "platform/window_messages.h"

namespace kv {

namespace {

constexpr char kIdProperty[] = "kvControlId";
constexpr char kStyleProperty[] = "kvControlStyle";
constexpr char kRadioGroupProperty[] = "kvRadioGroup";
constexpr char kMnemonicLabelProperty[] = "kvMnemonicLabel";
constexpr char kRestoringProperty[] = "kvRestoringSelection";
constexpr char kClassProperty[] = "kvControlClass";

std::map<QString, ControlCreator>& Registry() {
  static std::map<QString, ControlCreator> registry;
  return registry;
}

QString Key(const QString& className) {
  return className.toLower();
}

// Edits report losing the focus, as the old EN_KILLFOCUS did.
class FocusNotifier : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) NotifyParent(static_cast<QWidget*>(watched), EN_KILLFOCUS);
    return false;
  }
};

// Enter presses the push button that has the focus, as the space bar does: a keyboard user expects
// either key to work, and in a dialog the focused button is the one meant.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    if (!key->isAutoRepeat() && button->isEnabled()) button->click();
    return true;
  }
};

// The rows of a list box: all one height, the font's line and a pixel above and below it; with tab
// characters laid out at fixed stops once the list has them, as LBS_USETABSTOPS lists show them.
class ListRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void SetTabStops(std::vector<int> stops) { stops_ = std::move(stops); }
  static int RowHeight(const QFont& font) { return QFontMetrics(font).height() + 2; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowHeight(option.font)};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (stops_.empty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    QList<qreal> tabs;
    for (int s : stops_) tabs << s;
    textOption.setTabArray(tabs);
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(opt.rect.adjusted(2, 0, 0, 0)), text, textOption);
    painter->restore();
  }

 private:
  std::vector<int> stops_;
};

Qt::Alignment StaticAlignment(std::uint32_t style) {
  switch (style & 0x0F) {
    case SS_CENTER:
      return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
      return Qt::AlignRight | Qt::AlignTop;
    default:
      return Qt::AlignLeft | Qt::AlignTop;
  }
}

QWidget* CreateStatic(QWidget* parent, const ControlRow& row) {
  auto* label = new QLabel(parent);
  if ((row.style & 0x0F) == SS_ICON) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  } else {
    label->setText(QString::fromLatin1(row.text ? row.text : ""));
    label->setAlignment(StaticAlignment(row.style));
    label->setTextFormat(Qt::PlainText);
    // "&" marks the key that moves to the next control, as the old dialogs had it. Qt shows the mark
    // as an underline (and not as "&") once the label knows that control.
    if (label->text().contains(QLatin1Char('&'))) label->setProperty(kMnemonicLabelProperty, true);
  }
  if (row.style & WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  return label;
}

// A list box shows whole rows, as the old one did without LBS_NOINTEGRALHEIGHT: its height is
// that of the rows that fit in the height it was given, again whenever its font changes.
constexpr char kListHeightProperty[] = "kvListHeight";

void FitListToRows(QListWidget* list) {
  const int given = list->property(kListHeightProperty).toInt();
  const int frame = 2 * list->frameWidth();
  const int row = ListRowDelegate::RowHeight(list->font());
  const int rows = std::max(1, (given - frame) / row);
  list->resize(list->width(), rows * row + frame);
}

class WholeRows : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
      FitListToRows(static_cast<QListWidget*>(watched));
    return false;
  }
};

// Radio buttons of one group are exclusive; a control with WS_GROUP starts a new group.
void JoinRadioGroup(QWidget* parent, QRadioButton* radio, std::uint32_t style) {
  auto* group = parent->property(kRadioGroupProperty).value<QButtonGroup*>();
  if (!group || (style & WS_GROUP)) {
    group = new QButtonGroup(parent);
    group->setExclusive(true);
    parent->setProperty(kRadioGroupProperty, QVariant::fromValue(group));
  }
  // Auto-exclusive as well, so assistive tools see radio buttons; the group decides which is checked.
  radio->setAutoExclusive(true);
  group->addButton(radio);
}

QWidget* CreateButton(QWidget* parent, const ControlRow& row) {
  const QString text = QString::fromLatin1(row.text ? row.text : "");
  const std::uint32_t type = row.style & 0x0F;
  QAbstractButton* button = nullptr;
  if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
    auto* radio = new QRadioButton(text, parent);
    JoinRadioGroup(parent, radio, row.style);
    button = radio;
  } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
    button = new QCheckBox(text, parent);
  } else if (type == BS_GROUPBOX) {
    return new QGroupBox(text, parent);
  } else {
    auto* push = new QPushButton(text, parent);
    push->setDefault(type == BS_DEFPUSHBUTTON);
    push->setAutoDefault(false);
    push->installEventFilter(new EnterPresses(push));
    button = push;
  }
  QObject::connect(button, &QAbstractButton::clicked, button, [button] { NotifyParent(button, BN_CLICKED); });
  return button;
}

QWidget* CreateEdit(QWidget* parent, const ControlRow& row) {
  auto* edit = new QLineEdit(QString::fromLatin1(row.text ? row.text : ""), parent);
  if ((row.style & 0x03) == ES_CENTER) edit->setAlignment(Qt::AlignHCenter);
  if ((row.style & 0x03) == ES_RIGHT) edit->setAlignment(Qt::AlignRight);
  edit->setFrame(row.style & WS_BORDER);
  edit->installEventFilter(new FocusNotifier(edit));
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { NotifyParent(edit, EN_CHANGE); });
  return edit;
}

// The old drop-down list: a white field with the choice and a raised grey button with a black
// arrow, drawn whole inside its box. The desktop style's own needs more room than the old tables
// give (20 units for the control bar's channel list), and cut its arrow to a dash there.
class DropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    const int button = std::clamp(r.height() - 2, 1, std::max(1, r.width() / 2));
    p.fillRect(r, pal.color(QPalette::WindowText));
    const QRect field(1, 1, r.width() - button - 2, r.height() - 2);
    p.fillRect(field, pal.color(QPalette::Base));
    const QRect face(field.right() + 2, 1, button, r.height() - 2);
    p.fillRect(face, pal.color(QPalette::Button));
    p.fillRect(face.left(), face.top(), face.width(), 1, pal.color(QPalette::Light));
    p.fillRect(face.left(), face.top(), 1, face.height(), pal.color(QPalette::Light));
    p.fillRect(face.left(), face.bottom(), face.width(), 1, pal.color(QPalette::Dark));
    p.fillRect(face.right(), face.top(), 1, face.height(), pal.color(QPalette::Dark));
    // A solid triangle half the button wide, pointing down.
    const double half = std::max(2, face.width() / 4);
    const QPointF centre = QRectF(face).center() + QPointF(0, half / 4);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawPolygon(QPolygonF(
        {centre + QPointF(-half, -half / 2), centre + QPointF(half, -half / 2), centre + QPointF(0, half / 2)}));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The choice, highlighted while the list has the focus, as the old list showed it.
    const QRect text = field.adjusted(1, 1, -1, -1);
    const bool focused = hasFocus();
    if (focused) p.fillRect(text, pal.color(QPalette::Highlight));
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                       focused ? QPalette::HighlightedText : QPalette::Text));
    p.setFont(font());
    p.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
  }
};

QWidget* CreateComboBox(QWidget* parent, const ControlRow& row) {
  QComboBox* combo = (row.style & 0x03) == CBS_DROPDOWNLIST ? new DropDownList(parent) : new QComboBox(parent);
  QObject::connect(combo, &QComboBox::activated, combo, [combo] { NotifyParent(combo, CBN_SELCHANGE); });
  return combo;
}

// The row that is both the current and the only selected one, else -1. The mouse moves the current
// row first and the selection after; the keyboard and setCurrentRow move the current row inside
// the selection's change. A row counts as chosen once both agree, so the parent reads the row just
// chosen whichever came first.
int SettledRow(const QListWidget* list) {
  const auto selected = list->selectedItems();
  if (selected.size() != 1) return -1;
  const int row = list->row(selected.front());
  return row == list->currentRow() ? row : -1;
}

// A row selected without the mouse or the keyboard (by an assistive tool) becomes the current row
// too, so it counts as a click on it; behind a modal dialog it is refused and the selection goes back.
// The current row moves inside the same call when the program itself selects (setCurrentRow), so
// whether the selection still strays is looked at once the call is over.
void FollowSelection(QListWidget* list, bool notify) {
  if (list->property(kRestoringProperty).toBool()) return;
  const auto selected = list->selectedItems();
  if (selected.size() != 1) return;
  const int row = list->row(selected.front());
  if (row == list->currentRow()) {
    if (notify) NotifyParent(list, LBN_SELCHANGE);
    return;
  }
  if (!BlockingModalWindow(list)) {
    // The row is selected already, so moving the current row onto it changes no selection and
    // brings no second call here: the choice is told once, now.
    list->setCurrentRow(row);
    if (notify) NotifyParent(list, LBN_SELCHANGE);
    return;
  }
  QTimer::singleShot(0, list, [list] {
    if (SettledRow(list) >= 0 || list->currentRow() < 0) return;
    QApplication::beep();
    list->setProperty(kRestoringProperty, true);
    list->setCurrentRow(list->currentRow(), QItemSelectionModel::ClearAndSelect);
    list->setProperty(kRestoringProperty, false);
  });
}

QWidget* CreateListBox(QWidget* parent, const ControlRow& row) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setFrameShape(row.style & WS_BORDER ? QFrame::Box : QFrame::NoFrame);
  list->setVerticalScrollBarPolicy(row.style & WS_VSCROLL ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (row.style & LBS_SORT) list->setSortingEnabled(true);
  list->setUniformItemSizes(true);
  list->setItemDelegate(new ListRowDelegate(list));
  list->installEventFilter(new WholeRows(list));
  const bool notify = row.style & LBS_NOTIFY;
  QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                   [list, notify] { FollowSelection(list, notify); });
  if (notify) QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] { NotifyParent(list, LBN_DBLCLK); });
  return list;
}

QWidget* CreateScrollBar(QWidget* parent, const ControlRow& row) {
  auto* bar = new QScrollBar(row.style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
  const int message = row.style & SBS_VERT ? WM_VSCROLL : WM_HSCROLL;
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, message](int action) {
    int code = SB_ENDSCROLL;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
      case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
      case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
      case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
      case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
      default:
        return;
    }
    const qintptr l = (static_cast<qintptr>(ControlId(bar)) << 16) | (bar->sliderPosition() & 0xFFFF);
    SendWindowMessage(bar->parentWidget(), message, static_cast<quintptr>(code), l);
  });
  return bar;
}

void RegisterStandardClasses() {
  static const bool done = [] {
    auto& r = Registry();
    auto plain = [](QWidget* (*make)(QWidget*, const ControlRow&)) {
      return [make](QWidget* parent, const ControlRow& row, QRect) { return make(parent, row); };
    };
    r.emplace("static", plain(CreateStatic));
    r.emplace("button", plain(CreateButton));
    r.emplace("edit", plain(CreateEdit));
    r.emplace("combobox", plain(CreateComboBox));
    r.emplace("listbox", plain(CreateListBox));
    r.emplace("scrollbar", plain(CreateScrollBar));
    return true;
  }();
  (void)done;
}

}  // namespace

QWidget* CreateControlAt(QWidget* parent, const ControlRow& row, QRect pixels) {
  RegisterStandardClasses();
  InstallControlAccessibility();
  const auto it = Registry().find(Key(QString::fromLatin1(row.className)));
  if (it == Registry().end()) return nullptr;
  QWidget* control = it->second(parent, row, pixels);
  if (!control) return nullptr;
  // A group ends at the next control that starts one; radio buttons start theirs themselves.
  if ((row.style & WS_GROUP) && !qobject_cast<QRadioButton*>(control))
    parent->setProperty(kRadioGroupProperty, QVariant());
  TagControl(control, row.id, row.style | WS_CHILD | WS_VISIBLE);
  control->setProperty(kClassProperty, Key(QString::fromLatin1(row.className)));
  for (QObject* sibling : parent->children()) {
    auto* label = qobject_cast<QLabel*>(sibling);
    if (label && label != control && label->property(kMnemonicLabelProperty).toBool()) {
      label->setBuddy(control);
      label->setProperty(kMnemonicLabelProperty, QVariant());
    }
  }
  DescribeTableControl(control);
  // A class factory may have sized the control itself (ZkCtrl sizes to its picture).
  if (!control->property("kvSizedItself").toBool()) {
    QRect geometry = pixels;
    if (qobject_cast<QComboBox*>(control))  // the table's height is that of the dropped list
      geometry.setHeight(std::min(pixels.height(), control->sizeHint().height()));
    control->setGeometry(geometry);
    if (auto* list = qobject_cast<QListWidget*>(control)) {
      list->setProperty(kListHeightProperty, geometry.height());
      FitListToRows(list);
    }
  }
  if (row.style & WS_DISABLED) control->setEnabled(false);
  control->setFocusPolicy(row.style & WS_TABSTOP ? Qt::StrongFocus : control->focusPolicy());
  control->show();
  return control;
}

QWidget* CreateControl(QWidget* parent, const ControlRow& row, LayoutUnit unitX, LayoutUnit unitY) {
  return CreateControlAt(parent, row, QRect(row.x * unitX, row.y * unitY, row.width * unitX, row.height * unitY));
}

void CreateControls(QWidget* parent, std::span<const ControlRow> rows, LayoutUnit unitX, LayoutUnit unitY) {
  for (const auto& row : rows) CreateControl(parent, row, unitX, unitY);
}

QWidget* FindControl(const QWidget* parent, int id) {
  if (!parent) return nullptr;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && w->property(kIdProperty).isValid() && w->property(kIdProperty).toInt() == id) return w;
    if (IsControlGroup(w))
      if (QWidget* inGroup = FindControl(w, id)) return inGroup;
  }
  return nullptr;
}

int ControlId(const QWidget* control) {
  return control ? control->property(kIdProperty).toInt() : 0;
}

QString ControlClass(const QWidget* control) {
  return control ? control->property(kClassProperty).toString() : QString();
}

bool IsTableControl(const QWidget* control) {
  return control && control->property(kIdProperty).isValid();
}

void TagControl(QWidget* control, int id, std::uint32_t style) {
  control->setProperty(kIdProperty, id);
  control->setProperty(kStyleProperty, static_cast<qulonglong>(style));
}

std::uint32_t ControlStyle(const QWidget* control) {
  return static_cast<std::uint32_t>(control->property(kStyleProperty).toULongLong());
}

void NotifyParent(QWidget* control, int notification) {
  QWidget* parent = control->parentWidget();
  while (IsControlGroup(parent)) parent = parent->parentWidget();
  SendCommand(parent, ControlId(control), notification);
}

QSize ControlsExtent(const QWidget* parent) {
  const QRect controls = parent->childrenRect();
  if (controls.isEmpty()) return QSize();
  // A few pixels beyond, so that no control touches the window's edge.
  constexpr int kMargin = 4;
  return QSize(controls.right() + 1 + kMargin, controls.bottom() + 1 + kMargin);
}

void SetControlText(const QWidget* parent, int id, const QString& text) {
  QWidget* c = FindControl(parent, id);
  if (auto* label = qobject_cast<QLabel*>(c)) {
    const QString before = label->text();
    label->setText(text);
    AnnounceTextChange(label, before);
  } else if (auto* edit = qobject_cast<QLineEdit*>(c))
    edit->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(c))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(c))
    group->setTitle(text);
  else if (c)
    c->setWindowTitle(text);
}

QString ControlText(const QWidget* parent, int id, int maxChars) {
  QWidget* c = FindControl(parent, id);
  QString text;
  if (auto* label = qobject_cast<QLabel*>(c))
    text = label->text();
  else if (auto* edit = qobject_cast<QLineEdit*>(c))
    text = edit->text();
  else if (auto* button = qobject_cast<QAbstractButton*>(c))
    text = button->text();
  else if (auto* combo = qobject_cast<QComboBox*>(c))
    text = combo->currentText();
  else if (c)
    text = c->windowTitle();
  return maxChars >= 0 ? text.left(maxChars) : text;
}

bool IsChecked(const QWidget* parent, int id) {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(parent, id));
  return button && button->isCheckable() && button->isChecked();
}

void SetChecked(const QWidget* parent, int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(FindControl(parent, id))) button->setChecked(checked);
}

void SetStaticIcon(const QWidget* parent, int id, const QPixmap& icon) {
  auto* label = qobject_cast<QLabel*>(FindControl(parent, id));
  if (!label) return;
  label->setPixmap(icon);
  // An icon static takes the size of its icon, whatever its table gave it.
  if (!icon.isNull()) label->resize(icon.deviceIndependentSize().toSize());
}

void SetListTabStops(QWidget* listBox, const std::vector<int>& pixels) {
  if (auto* list = qobject_cast<QListWidget*>(listBox))
    if (auto* rows = dynamic_cast<ListRowDelegate*>(list->itemDelegate())) {
      rows->SetTabStops(pixels);
      list->viewport()->update();
    }
}

void RegisterControlClass(const QString& className, ControlCreator creator) {
  RegisterStandardClasses();
  Registry()[Key(className)] = std::move(creator);
}

void UnregisterControlClass(const QString& className) {
  Registry().erase(Key(className));
}

bool IsControlClassRegistered(const QString& className) {
  RegisterStandardClasses();
  return Registry().count(Key(className)) != 0;
}

}  // namespace kv
