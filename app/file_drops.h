// Files dropped on the frame or on any window inside it: a project, a MIDI file or a kit file opens
// as on the command line; anything else is refused with a message.
#pragma once

#include <QObject>

namespace kv {

class FrameWindow;

// Makes the frame and everything inside it take file drops, for as long as `frame` lives (the
// returned filter belongs to it). Controls that take drops of their own (a text field) give way to
// the file drop too, so a file lands the same wherever it is let go.
QObject* InstallFileDrops(FrameWindow& frame);

}  // namespace kv
