// "DIVISIONBOX": the steps per beat and beats per measure, re-laying every pattern in use onto the
// new grid.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`. Only OK closes it; it re-lays the patterns from the
// document's grid to the chosen one and stores the new values. The caller repaints the windows.
void RunDivisionDialog(QWidget* owner, Document& doc);

}  // namespace kv
