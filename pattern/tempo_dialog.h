// "NEWTEMPOCHANGE": the tempo, with a scroll bar or a typed number.
#pragma once

namespace kv {

class FrameServices;

// Runs the dialog modally, owned by the frame. Every change is stored as it is made, so OK and Cancel
// both just close it; a typed tempo outside 8 to 350 shows message 5 and keeps the tempo.
void RunTempoDialog(FrameServices& frame);

}  // namespace kv
