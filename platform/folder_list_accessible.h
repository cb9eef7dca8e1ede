// What assistive tools see of the file dialog's list of files: a list of the rows of the folder it
// shows. Qt's own interface counts the rows of the model's top level (the file system's root) and
// every column of the model, though the list shows one folder and one column; a screen reader
// walking it met children that do not exist ("QAccessibleTable::child: Invalid index", four at each
// step). UI thread only.
#pragma once

namespace kv {

// Registers the interface with Qt's accessibility; calls after the first do nothing.
void InstallFolderListAccessibility();

}  // namespace kv
