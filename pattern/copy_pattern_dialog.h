// "COPYPATT": Clone copies the pattern whose number is typed into the first unused slot.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`. OK with a number that names a pattern in use makes the
// copy (not yet counted in) and answers 1; any other number is refused and the dialog stays open.
// Cancel answers 0 and copies nothing.
int RunCopyPatternDialog(QWidget* owner, Document& doc);

}  // namespace kv
