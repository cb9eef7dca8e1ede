// The picture push button of window class "ZkCtrl". It picks its faces by its control id, sizes
// itself to its pushed face plus a one-pixel frame, shows a normal, pushed, focused or greyed
// face, and tells its parent of a click as WM_COMMAND (id, BN_CLICKED), sent at once. Its name,
// for assistive tools and as its hover tip, is its command's text.
#pragma once

#include <cstdint>

#include <QPixmap>
#include <QWidget>

#include "buttons/zkctrl_export.h"

namespace kv {

// The state word, bit by bit.
inline constexpr std::uint16_t ZK_DISABLED = 0x01;  // greyed, no input
inline constexpr std::uint16_t ZK_FOCUSED = 0x02;   // has the keyboard focus
inline constexpr std::uint16_t ZK_PUSHED = 0x04;    // held down by the space bar or SetPushed
inline constexpr std::uint16_t ZK_TRACKING = 0x08;  // the left button went down on it
inline constexpr std::uint16_t ZK_OUTSIDE = 0x10;   // while tracking, the mouse is off the button
inline constexpr std::uint16_t ZK_DEFAULT = 0x20;   // the default button: black frame

inline constexpr int DLGC_DEFPUSHBUTTON_CODE = 0x2010, DLGC_UNDEFPUSHBUTTON_CODE = 0x2020;

class ZKCTRL_EXPORT ZkButton : public QWidget {
  Q_OBJECT
  // For forms and Qt Designer, which make the widget first and set its properties afterwards.
  Q_PROPERTY(int controlId READ Id WRITE SetControlId)
  Q_PROPERTY(bool defaultButton READ IsDefault WRITE SetDefault)

 public:
  // The button keeps `topLeft` (in the parent's coordinates) and replaces any size it was meant
  // to have with that of its pushed face plus 2 pixels. `style` is the old window style: the low
  // bits give the button type (BS_DEFPUSHBUTTON makes it the default), and WS_DISABLED and
  // WS_TABSTOP are honoured.
  ZkButton(QWidget* parent, int id, std::uint32_t style, QPoint topLeft = QPoint());
  // A tab-stop button with control id 0 (the generic face), for forms.
  explicit ZkButton(QWidget* parent = nullptr);

  int Id() const { return id_; }
  // Takes another control id: the faces are picked again and the size follows; the corner stays.
  void SetControlId(int id);
  std::uint16_t State() const { return state_; }

  // The command's text ("Play"). Without one, the standard buttons are named by their id ("OK",
  // "Cancel", "Yes", "No"); "Button", the placeholder of the old templates, counts as none.
  void SetName(const QString& text);
  QString Name() const;
  // A press by Enter or an assistive tool: clicks the button unless it is greyed.
  void Activate();

  // BM_SETSTYLE: moves the black frame at once.
  void SetDefault(bool isDefault);
  bool IsDefault() const { return state_ & ZK_DEFAULT; }
  // BM_SETSTATE and BM_GETSTATE.
  void SetPushed(bool pushed);
  bool IsPushed() const { return state_ & ZK_PUSHED; }
  // WM_GETDLGCODE.
  int DialogCode() const { return IsDefault() ? DLGC_DEFPUSHBUTTON_CODE : DLGC_UNDEFPUSHBUTTON_CODE; }

  // The faces as they were resolved when the button was made.
  const QPixmap& NormalFace() const { return normal_; }
  const QPixmap& PushedFace() const { return pushed_; }
  const QPixmap& FocusedFace() const { return focused_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LoadFaces(QPoint topLeft);
  void ChangeState(std::uint16_t state);
  void SetBits(std::uint16_t bits) { ChangeState(state_ | bits); }
  void ClearBits(std::uint16_t bits) { ChangeState(state_ & ~bits); }
  bool InInnerRect(const QPointF& point) const;
  void Press(QMouseEvent* event);
  void Click();
  const QPixmap& CurrentFace() const;

  int id_;
  std::uint16_t state_ = 0;
  bool pushedBySpace_ = false;
  QPixmap pushed_, normal_, focused_;
  QImage pattern_;  // the checkerboard of the disabled face
};

}  // namespace kv
