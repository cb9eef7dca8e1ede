// The program's help: our own HTML pages in the data folder's help/, shown in a help window at the
// index or at a keyword's anchor.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

// An empty keyword opens the index. Returns the help window (kept for the program's life).
KVPLATFORM_EXPORT QWidget* ShowHelp(QWidget* owner, const QString& keyword);

}  // namespace kv
