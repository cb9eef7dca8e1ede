/*
 * Runs the File menu's commands: ask about unsaved changes where the document is to be replaced,
 * get a path from a dialog or the recent list, have the document routines read or write, then
 * renew the caption and the recent list. AskSaveChanges and the two save commands call one
 * another, so a Save As dialog cancelled after a Yes comes back as 0 and stops the New or Open
 * that asked.
 */
#include "app/file_commands.h"

#include <filesystem>

#include <QMdiSubWindow>

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "app/open_file.h"
#include "app/recent_files.h"
#include "app/show_message.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace kv {

namespace {

FileDialogOptions OpenOptions() {
  return FileOptions(false, "Open a File", "Kelvorama files ", "kvp");
}

FileDialogOptions SaveAsOptions() {
  return FileOptions(true, "Save As File", "Kelvorama files (*.kvp) ", "kvp");
}

}  // namespace

int AskSaveChanges(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (!doc.modified) return 1;
  const int answer = ShowMessageBox(&frame, QString::fromStdString(SaveChangesQuestionText(doc)), "Kelvorama",
                                    BoxButtons::YesNoCancel, BoxIcon::Question);
  if (answer == IDCANCEL) return 0;
  // A Yes whose save fails or is cancelled must not let the caller throw the document away.
  if (answer == IDYES) return FileSaveCommand(frame) ? 1 : 0;
  // The answer No: the caller goes on, and the document keeps its modified flag until the caller
  // replaces it.
  return 1;
}

void FileNewCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (!AskSaveChanges(frame)) return;
  // The windows go before the patterns they draw are cleared. This also sets the count of open
  // windows to 0, which the window for pattern 1 then raises again.
  frame.CloseAllPatternWindows();
  NewDocument(doc);
  frame.SetFrameCaption();
  frame.OpenPatternWindow(1);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
}

void FileOpenCommand(FrameWindow& frame) {
  if (!AskSaveChanges(frame)) return;
  const auto path = RunFileDialog(&frame, OpenOptions());
  if (path) OpenProjectAt(frame, path->toStdString());
}

void OpenRecentFileCommand(FrameWindow& frame, int index) {
  const std::vector<std::string> recent = ReadRecentFiles(ProfilePath());
  // The list is read afresh from the profile, so an index taken from an older menu can lie past
  // its end.
  if (index < 0 || index >= static_cast<int>(recent.size())) return;
  const std::string& file = recent[static_cast<std::size_t>(index)];
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as gone instead of throwing;
  // so does a folder.
  if (!std::filesystem::is_regular_file(file, ec)) {
    // Gone since: said, and off the list, so the menu stops offering it.
    ShowMessage(frame.doc(), 1);
    RemoveRecentFile(file, ProfilePath());
    frame.ShowRecentFiles();
    return;
  }
  // Asked only once the file is known to exist, so nobody has to settle their changes for an open
  // that cannot happen.
  if (AskSaveChanges(frame)) OpenProjectAt(frame, file);
}

bool FileSaveCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (doc.currentFileName.empty()) return FileSaveAsCommand(frame);
  // A failed write leaves doc.modified set, so the question about unsaved changes will still come.
  if (!SaveProject(doc)) {
    ShowMessage(doc, 1);
    return false;
  }
  // A recovered document's caption says so until it is saved.
  frame.SetFrameCaption();
  frame.RememberRecentFile(doc.currentFilePath);
  return true;
}

bool FileSaveAsCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  const auto path = RunFileDialog(&frame, SaveAsOptions());
  if (!path) return false;
  if (!SaveProjectAs(doc, path->toStdString())) {
    ShowMessage(doc, 1);
    return false;
  }
  frame.SetFrameCaption();
  frame.RememberRecentFile(doc.currentFilePath);
  return true;
}

}  // namespace kv
