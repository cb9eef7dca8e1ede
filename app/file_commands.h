// File New, Open, Save and Save As, and the question about unsaved changes.
#pragma once

namespace kv {

class FrameWindow;

// 1: go on; 0: the user cancelled, or answered Yes and the save did not happen (the caller stops).
int AskSaveChanges(FrameWindow& frame);

void FileNewCommand(FrameWindow& frame);
void FileOpenCommand(FrameWindow& frame);
// True when the document was written.
bool FileSaveCommand(FrameWindow& frame);
bool FileSaveAsCommand(FrameWindow& frame);

}  // namespace kv
