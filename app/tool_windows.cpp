#include "app/tool_windows.h"

#include "app/frame_window.h"
#include "kit/kit_window.h"
#include "song/librarian_window.h"
#include "song/pattern_list_window.h"
#include "song/song_window.h"

namespace kv {

void CreateToolWindows(FrameWindow& frame) {
  // Each tool window is added here by its subsystem as it lands: the drum kit window, the song
  // window, the pattern list and the librarian.
  frame.kitWindow = CreateKitWindow(frame);
  frame.songWindow = CreateSongWindow(frame);
  frame.patternListWindow = CreatePatternListWindow(frame);
  frame.librarianWindow = CreateLibrarianWindow(frame);
}

}  // namespace kv
