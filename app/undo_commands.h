// "&Undo" and "&Redo" of the "&Edit " popup: the document's last step taken back or done again,
// then every window brought in line with the document (pattern windows of patterns that no longer
// exist closed, the others repainted, the tool windows refilled, the kit's names and the tempo shown
// afresh).
#pragma once

namespace kv {

class FrameWindow;

void UndoCommand(FrameWindow& frame);
void RedoCommand(FrameWindow& frame);

}  // namespace kv
