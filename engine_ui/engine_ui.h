// The engine's side with windows: the "Device Configuration" dialog behind KVCONFIGURE, and what
// carries the engine's reports to the program's windows. The engine library itself has no windows
// (kvtool runs it without any); a program with windows starts this side once.
#pragma once

#include <cstdint>

namespace kv {

// UI thread, once the QApplication exists; a second call does nothing. Loads the button library by
// name (the dialog's OK button is its "ZkCtrl" class), shows the engine's messages as message boxes
// on the UI thread and delivers the engine's window messages to the program's windows.
void StartEngineUi();

}  // namespace kv

// UI thread. Runs the "Device Configuration" dialog; always answers 1. Without a QApplication there
// is no dialog to show and it answers 1 at once.
std::int16_t KVCONFIGURE();
