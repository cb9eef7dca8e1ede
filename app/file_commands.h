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
// "&1 name" to "&4 name" of the File popups: the recent file at `index` (from 0), after the
// save-changes question; one that has vanished gives message 1 and leaves the list.
void OpenRecentFileCommand(FrameWindow& frame, int index);

}  // namespace kv
