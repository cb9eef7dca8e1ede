// The program entry of KVPRO: the document, the button library, the configuration, the frame and
// its first windows, then the event loop.
#pragma once

#include <memory>

namespace kv {

class FrameWindow;
struct Document;

int RunProgram(int argc, char** argv);

// Start-up after the application object exists: loads the start-up kit, shows the frame maximized
// (or lays it out at that size hidden, when not `visible`) and opens pattern 1 and the tool
// windows. GUI tests build their frame with it too.
std::unique_ptr<FrameWindow> CreateMainWindows(Document& doc, bool visible = true);

// Loads the button library "zkctrl" by name from the program's folder (or the library path).
// False when it cannot be loaded; the picture buttons are then missing.
bool LoadButtonLibrary();

}  // namespace kv
