#include "app/file_commands.h"

#include <QMdiSubWindow>

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "app/show_message.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "platform/file_dialog.h"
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
  return 1;
}

void FileNewCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (!AskSaveChanges(frame)) return;
  frame.CloseAllPatternWindows();
  NewDocument(doc);
  frame.SetFrameCaption();
  frame.OpenPatternWindow(1);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
}

void FileOpenCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (!AskSaveChanges(frame)) return;
  const auto path = RunFileDialog(&frame, OpenOptions());
  if (!path) return;
  const std::string file = path->toStdString();
  if (!HasProjectExtension(file)) {
    ShowMessage(doc, 16);
    return;
  }
  const ProjectReadResult result = ReadProjectFile(file, doc);
  if (!result.ok) {
    ShowMessage(doc, result.message);
    return;
  }
  frame.CloseAllPatternWindows();
  ApplyOpenedProject(doc, result, file);
  frame.SetFrameCaption();
  frame.controlBar()->SetTempoField(doc.tempo);
  frame.OpenPatternWindow(1);
  frame.SendToToolWindow(frame.kitWindow, cmd::Refill);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
  frame.BringUpPatternList();
}

bool FileSaveCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (doc.currentFileName.empty()) return FileSaveAsCommand(frame);
  if (!SaveProject(doc)) {
    ShowMessage(doc, 1);
    return false;
  }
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
  return true;
}

}  // namespace kv
