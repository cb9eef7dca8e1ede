// "NEWTEMPOCHANGE": the tempo, with a scroll bar or a typed number.
#pragma once

#include <QWidget>

#include "app/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`. Every change is stored as it is made, so OK and Cancel
// both just close it; a typed tempo outside 8 to 350 shows message 5 and keeps the tempo.
void RunTempoDialog(QWidget* owner, Document& doc);

}  // namespace kv
