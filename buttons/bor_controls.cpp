// Plain stand-ins for the custom-control classes the style dialog's template names ("BorRadio",
// "BorCheck", "BorBtn", "BorShade"), which belonged to the dialog editor's own control library:
// radio buttons, check boxes and push buttons behave as the standard ones, and the shades are
// sunken frames and dividers that take no input.
#include <QFrame>

#include "platform/controls.h"

namespace kv {

namespace {

QWidget* AsStandardButton(QWidget* parent, const ControlRow& row, QRect pixels) {
  ControlRow standard = row;
  standard.className = "button";
  return CreateControlAt(parent, standard, pixels);
}

// The editor's library drew OK, Cancel, Yes and No buttons with pictures whatever their text; at
// the template's small size a plain button labelled by its id reads best.
QWidget* CreateBorButton(QWidget* parent, const ControlRow& row, QRect pixels) {
  const char* label = row.text;
  switch (row.id) {
    case 1:
      label = "OK";
      break;
    case 2:
      label = "Cancel";
      break;
    case 6:
      label = "&Yes";
      break;
    case 7:
      label = "&No";
      break;
    default:
      break;
  }
  ControlRow labelled = row;
  labelled.text = label;
  return AsStandardButton(parent, labelled, pixels);
}

// Shade styles: 1 a sunken group frame, 2 and 3 a sunken horizontal and vertical divider, 4 and 5
// the same raised.
QWidget* CreateShade(QWidget* parent, const ControlRow& row, QRect) {
  auto* frame = new QFrame(parent);
  switch (row.style & 0xFF) {
    case 2:
      frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      break;
    case 3:
      frame->setFrameStyle(QFrame::VLine | QFrame::Sunken);
      break;
    case 4:
      frame->setFrameStyle(QFrame::HLine | QFrame::Raised);
      break;
    case 5:
      frame->setFrameStyle(QFrame::VLine | QFrame::Raised);
      break;
    default:
      frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
  // Created after the controls it surrounds, so it lies over them: it draws only its lines and lets
  // every click through. (Lowering it would also reorder the children, and the look-ups by id must
  // keep finding the radio button and the check box that share its ids.)
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  frame->setFocusPolicy(Qt::NoFocus);
  return frame;
}

const char* const kClasses[] = {"BorRadio", "BorCheck", "BorBtn", "BorShade"};

struct BorRegistration {
  BorRegistration() {
    RegisterControlClass(QStringLiteral("BorRadio"), AsStandardButton);
    RegisterControlClass(QStringLiteral("BorCheck"), AsStandardButton);
    RegisterControlClass(QStringLiteral("BorBtn"), CreateBorButton);
    RegisterControlClass(QStringLiteral("BorShade"), CreateShade);
  }
  ~BorRegistration() {
    for (const char* name : kClasses) UnregisterControlClass(QString::fromLatin1(name));
  }
};

const BorRegistration registration;

}  // namespace

}  // namespace kv
