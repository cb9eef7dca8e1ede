// "TIMEBASE": the MIDI ticks per beat of exported files; open at any time, also while playing.
#pragma once

#include <QWidget>

#include "document/document.h"

namespace kv {

// Runs the dialog modally, owned by `owner`. The list opens on 120 whatever the current value; OK
// takes the selected choice, Cancel changes nothing.
void RunTimeBaseDialog(QWidget* owner, Document& doc);

}  // namespace kv
