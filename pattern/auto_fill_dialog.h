// "AUTOFILLEDIT": the density ("Feel (%)") and loudness of the random hits for one line.
#pragma once

#include <QWidget>

#include "document/document.h"
#include "pattern/auto_generator.h"

namespace kv {

// Runs the dialog modally, owned by `owner` (the clicked pattern window), for `line` of the current
// pattern; it opens with the radio button of `loudness` checked. OK places the hits with `random`;
// Cancel changes nothing.
void RunAutoFillDialog(QWidget* owner, Document& doc, int line, int loudness, AutoFillRandom& random);

}  // namespace kv
