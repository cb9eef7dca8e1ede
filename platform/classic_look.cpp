/*
 * Builds one fixed palette, varying only in its window colour, and gives it to a widget that then
 * paints its own background.
 */
#include "platform/classic_look.h"

#include <QWidget>

namespace kv {

QPalette ClassicPalette(const QColor& background) {
  const QColor black(0, 0, 0), white(255, 255, 255), darkGrey(128, 128, 128), navy(0, 0, 128);
  // This constructor fills the active, inactive and disabled groups alike; `background` is its
  // last argument, the window role, so button faces stay kClassicGrey.
  QPalette p(black, kClassicGrey, white, darkGrey, QColor(160, 160, 160), black, white, white, background);
  p.setColor(QPalette::Midlight, QColor(223, 223, 223));
  p.setColor(QPalette::Shadow, black);
  p.setColor(QPalette::Highlight, navy);
  p.setColor(QPalette::HighlightedText, white);
  p.setColor(QPalette::AlternateBase, QColor(240, 240, 240));
  p.setColor(QPalette::Link, QColor(0, 0, 255));
  p.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
  p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  p.setColor(QPalette::ToolTipText, black);
  p.setColor(QPalette::PlaceholderText, darkGrey);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, darkGrey);
  p.setColor(QPalette::Disabled, QPalette::Base, kClassicGrey);
  // Has to follow the Highlight call above, which sets all three groups and would turn this grey
  // back to navy.
  p.setColor(QPalette::Disabled, QPalette::Highlight, darkGrey);
  return p;
}

QPalette ClassicPalette() {
  return ClassicPalette(kClassicGrey);
}

void ApplyClassicLook(QWidget* widget, const QColor& background) {
  widget->setPalette(ClassicPalette(background));
  // Without this a child widget leaves its background unpainted and its parent shows through.
  widget->setAutoFillBackground(true);
}

}  // namespace kv
