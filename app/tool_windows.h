// The four tool windows (drum kit, song, pattern list, librarian), created minimized at start-up in
// this order, each by its own subsystem.
#pragma once

namespace kv {

class FrameWindow;

void CreateToolWindows(FrameWindow& frame);

}  // namespace kv
