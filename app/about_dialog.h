// The About box "PRESENTATION".
#pragma once

#include <QWidget>

namespace kv {

// Runs the box modally, owned by `owner`, until its OK button closes it.
void RunAboutDialog(QWidget* owner);

}  // namespace kv
