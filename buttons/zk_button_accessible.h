// What assistive tools see of the picture button: a push button with its name and description, its
// pushed, greyed, focused and default states, and the press action, which clicks it as the mouse
// would once the call has returned, and not at all while a modal dialog blocks the button's window.
// UI thread only.
#pragma once

namespace kv {

// Registers the interface with Qt's accessibility; the library's unload takes it away again.
void InstallZkButtonAccessibility();
void RemoveZkButtonAccessibility();

}  // namespace kv
