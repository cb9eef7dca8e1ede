// The light-grey look of the old desktop. The control bar, the pattern windows, the tool windows
// and the template dialogs keep it under any desktop palette: their cell colours, picture faces
// and layouts were drawn for it, and a dark palette behind them would leave black texts on black
// and grey bitmap buttons on a dark face.
#pragma once

#include <QColor>
#include <QPalette>

#include "platform/kvplatform_export.h"

class QWidget;

namespace kv {

// The stock light grey brush (RGB 192,192,192): the face of the bar, the pattern windows and the
// dialogs, and the empty cell.
inline const QColor kClassicGrey(192, 192, 192);
// The application-workspace colour behind the MDI children and of the tool windows.
inline const QColor kClassicWorkspace(160, 160, 160);

// Every role, active, inactive and disabled: grey faces with black texts, white fields, the dark
// blue selection with white text.
KVPLATFORM_EXPORT QPalette ClassicPalette();
// The same palette with `background` as the window colour (the tool windows' workspace grey).
KVPLATFORM_EXPORT QPalette ClassicPalette(const QColor& background);
// Gives `widget` and what it holds the classic palette and fills its background with its window
// colour.
KVPLATFORM_EXPORT void ApplyClassicLook(QWidget* widget, const QColor& background = kClassicGrey);

}  // namespace kv
