// "DIVISIONBOX": the steps per beat and beats per measure, re-laying every pattern in use onto the
// new grid.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`. OK re-lays the patterns from the document's grid to the
// chosen one, stores the new values and answers true; the caller repaints the windows. There is no
// Cancel button; Esc closes it with nothing changed.
bool RunDivisionDialog(QWidget* owner, Document& doc);

}  // namespace kv
