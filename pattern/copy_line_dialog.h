// "COPYLINE": copies or moves one line of the current pattern onto another.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`; with `move` its caption is "Move a Line" and the source
// line is emptied afterwards (unless it is the target itself). OK copies and answers true; there is
// no Cancel button, and Esc closes it with nothing changed.
bool RunCopyLineDialog(QWidget* owner, Document& doc, bool move);

}  // namespace kv
