// "PATTERNAME": the title of the current pattern.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`; OK stores at most 19 characters as the current
// pattern's title and answers true. There is no Cancel button; Esc closes it with nothing changed.
bool RunPatternTitleDialog(QWidget* owner, Document& doc);

}  // namespace kv
