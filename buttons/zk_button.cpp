#include "buttons/zk_button.h"

#include <cmath>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "buttons/button_faces.h"
#include "platform/controls.h"
#include "platform/pictures.h"
#include "platform/window_messages.h"

namespace kv {

namespace {
constexpr int kCheckerboard = 100;
constexpr std::uint32_t kButtonTypeMask = 0x1F;

QString StandardButtonName(int id) {
  switch (id) {
    case 1:
      return QStringLiteral("OK");
    case 2:
      return QStringLiteral("Cancel");
    case 6:
      return QStringLiteral("Yes");
    case 7:
      return QStringLiteral("No");
    default:
      return QString();
  }
}
}  // namespace

ZkButton::ZkButton(QWidget* parent, int id, std::uint32_t style, QPoint topLeft) : QWidget(parent), id_(id) {
  setObjectName(QStringLiteral("ZkCtrl"));
  TagControl(this, id, style);
  // The control factory must not put the template's size back.
  setProperty("kvSizedItself", true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  pattern_ = LoadModuleBitmap(kButtonModule, kCheckerboard).value_or(QPixmap()).toImage();
  LoadFaces(topLeft);

  // Tab reaches it only with WS_TABSTOP; a press takes the focus itself (see Press).
  setFocusPolicy(style & WS_TABSTOP ? Qt::TabFocus : Qt::NoFocus);
  if ((style & kButtonTypeMask) == BS_DEFPUSHBUTTON) state_ |= ZK_DEFAULT;
  if (style & WS_DISABLED) {
    state_ |= ZK_DISABLED;
    setEnabled(false);
  }
}

ZkButton::ZkButton(QWidget* parent) : ZkButton(parent, 0, WS_TABSTOP) {}

void ZkButton::LoadFaces(QPoint topLeft) {
  const int base = FaceBase(CurrentDisplay());
  const int normal = static_cast<std::uint16_t>(base + id_);
  const QWidget* parent = parentWidget();
  normal_ = ResolveFace(normal, id_, parent);
  pushed_ = ResolveFace(static_cast<std::uint16_t>(normal + kPushedOffset), id_, parent);
  focused_ = ResolveFace(normal, id_, parent);
  const QSize size = pushed_.deviceIndependentSize().toSize() + QSize(2, 2);
  setFixedSize(size);
  setGeometry(QRect(topLeft, size));
}

void ZkButton::SetControlId(int id) {
  if (id == id_) return;
  id_ = id;
  TagControl(this, id, ControlStyle(this));
  LoadFaces(pos());
  update();
}

QSize ZkButton::sizeHint() const {
  return pushed_.deviceIndependentSize().toSize() + QSize(2, 2);
}

void ZkButton::SetDefault(bool isDefault) {
  // The dialog's Enter goes to the button whose style says default, so the style follows too.
  const std::uint32_t style = ControlStyle(this);
  TagControl(this, ControlId(this), (style & ~0x0Fu) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  isDefault ? SetBits(ZK_DEFAULT) : ClearBits(ZK_DEFAULT);
}

void ZkButton::SetPushed(bool pushed) {
  pushedBySpace_ = false;
  pushed ? SetBits(ZK_PUSHED) : ClearBits(ZK_PUSHED);
}

void ZkButton::SetName(const QString& text) {
  const QString name = text == QLatin1String("Button") ? QString() : text;
  setAccessibleName(name);
  setToolTip(Name());
}

QString ZkButton::Name() const {
  return accessibleName().isEmpty() ? StandardButtonName(id_) : accessibleName();
}

void ZkButton::Activate() {
  if (isEnabled()) Click();
}

void ZkButton::ChangeState(std::uint16_t state) {
  if (state == state_) return;
  const std::uint16_t changed = state ^ state_;
  state_ = state;
  repaint();  // at once, as the old button drew through its window's device context
  if (QAccessible::isActive() && (changed & (ZK_PUSHED | ZK_TRACKING | ZK_DISABLED | ZK_DEFAULT))) {
    QAccessible::State which;
    which.pressed = (changed & (ZK_PUSHED | ZK_TRACKING)) != 0;
    which.disabled = (changed & ZK_DISABLED) != 0;
    which.defaultButton = (changed & ZK_DEFAULT) != 0;
    QAccessibleStateChangeEvent event(this, which);
    QAccessible::updateAccessibility(&event);
  }
}

const QPixmap& ZkButton::CurrentFace() const {
  if ((state_ & (ZK_PUSHED | ZK_TRACKING)) && !(state_ & ZK_OUTSIDE)) return pushed_;
  return state_ & ZK_FOCUSED ? focused_ : normal_;
}

void ZkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // In device pixels: on a fractional scale the one-pixel frame and the face would fall between
  // device pixels, giving the frame two weights and resampling the face into a blur.
  const QTransform toDevice = p.deviceTransform();
  p.setWorldTransform(toDevice.inverted());
  const QRectF area = toDevice.mapRect(QRectF(rect()));
  const auto device = [](double v) { return static_cast<int>(std::lround(v)); };
  const QRect box(QPoint(device(area.left()), device(area.top())),
                  QPoint(device(area.right()) - 1, device(area.bottom()) - 1));
  const int weight = std::max(1, device(toDevice.m11()));
  p.fillRect(box, state_ & ZK_DEFAULT ? Qt::black : Qt::white);
  const QPixmap& face = CurrentFace();
  if (face.isNull()) return;
  const QImage image = state_ & ZK_DISABLED ? DisabledFace(face.toImage(), pattern_, QPoint(1, 1)) : face.toImage();
  // A face drawn for this screen is copied pixel for pixel inside the frame; one drawn for another
  // scale is resampled to its size here.
  const QSize shown = (face.deviceIndependentSize() * toDevice.m11()).toSize();
  const QSize surplus = shown - image.size();
  const bool asDrawn = std::abs(surplus.width()) <= 1 && std::abs(surplus.height()) <= 1;
  p.setRenderHint(QPainter::SmoothPixmapTransform, !asDrawn);
  p.drawImage(QRect(box.topLeft() + QPoint(weight, weight), asDrawn ? image.size() : shown), image, image.rect());
}

void ZkButton::focusInEvent(QFocusEvent*) {
  SetBits(ZK_FOCUSED);
}

void ZkButton::focusOutEvent(QFocusEvent*) {
  // A space bar still held when the focus leaves will never be released here: let go of it, as a
  // standard push button does, instead of staying pushed.
  std::uint16_t clear = ZK_FOCUSED;
  if (pushedBySpace_) clear |= ZK_PUSHED;
  pushedBySpace_ = false;
  ClearBits(clear);
}

void ZkButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (isEnabled()) {
      ClearBits(ZK_DISABLED);
    } else {
      // A disabled widget gets no release: end a press in progress without a click.
      std::uint16_t set = state_ | ZK_DISABLED;
      set &= ~(ZK_TRACKING | ZK_OUTSIDE);
      if (pushedBySpace_) set &= ~ZK_PUSHED;
      pushedBySpace_ = false;
      ChangeState(set);
    }
  }
  QWidget::changeEvent(event);
}

void ZkButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
    if (!event->isAutoRepeat() && !(state_ & (ZK_TRACKING | ZK_PUSHED))) Click();
    return;
  }
  if (event->key() != Qt::Key_Space || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (!(state_ & (ZK_TRACKING | ZK_PUSHED))) {
    pushedBySpace_ = true;
    SetBits(ZK_PUSHED);
  }
}

void ZkButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  // Qt reports a held key as release-press pairs; only the real release ends the push.
  if (event->isAutoRepeat()) return;
  if (state_ & ZK_PUSHED) Click();
}

bool ZkButton::InInnerRect(const QPointF& point) const {
  // The pixels 1 to width - 2: QRectF::contains would take in the right and bottom frame too.
  return point.x() >= 1 && point.x() < width() - 1 && point.y() >= 1 && point.y() < height() - 1;
}

void ZkButton::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (!InInnerRect(event->position()) || (state_ & ZK_PUSHED)) return;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  SetBits(ZK_TRACKING);
}

void ZkButton::mousePressEvent(QMouseEvent* event) {
  Press(event);
}

void ZkButton::mouseDoubleClickEvent(QMouseEvent* event) {
  Press(event);
}

void ZkButton::mouseMoveEvent(QMouseEvent* event) {
  if (!(state_ & ZK_TRACKING)) return;
  InInnerRect(event->position()) ? ClearBits(ZK_OUTSIDE) : SetBits(ZK_OUTSIDE);
}

void ZkButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !(state_ & ZK_TRACKING)) return;
  // The release point counts as the last move, so a release off the button never clicks even when
  // no move was reported on the way out.
  if (!InInnerRect(event->position())) SetBits(ZK_OUTSIDE);
  if (state_ & ZK_OUTSIDE) {
    ClearBits(ZK_TRACKING | ZK_OUTSIDE);
    return;
  }
  Click();
}

void ZkButton::Click() {
  pushedBySpace_ = false;
  ClearBits(ZK_PUSHED | ZK_TRACKING | ZK_OUTSIDE);
  // The parent may destroy the button while it handles the command: nothing of it is used after.
  SendCommand(parentWidget(), id_, BN_CLICKED);
}

}  // namespace kv
