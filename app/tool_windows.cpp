#include "app/tool_windows.h"

#include "app/frame_window.h"

namespace kv {

void CreateToolWindows(FrameWindow&) {
  // Each tool window is added here by its subsystem as it lands: the drum kit window, the song
  // window, the pattern list and the librarian.
}

}  // namespace kv
