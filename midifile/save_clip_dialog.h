// "SAVECLIP": the question Copy Song asks before it puts the song on the clipboard.
#pragma once

#include <QWidget>

namespace kv {

// Runs the question modally, owned by `owner`: 1 for yes (button 6), 0 for no (button 7). Nothing
// else ends it, not even Esc.
int RunSaveClipDialog(QWidget* owner);

}  // namespace kv
