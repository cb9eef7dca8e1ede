/*
 * Turns each pair of recovery files left in the state folder into a question, and acts on the
 * answer. A damaged pair is reported without a question; a chosen one passes through the save
 * question and the project reader before the autosave adopts it. Whatever stops that path midway
 * leaves the search running on to the next pair.
 */
#include "app/recovery_dialog.h"

#include <filesystem>
#include <utility>

#include <QDateTime>

#include "app/autosave.h"
#include "app/frame_window.h"
#include "app/open_file.h"
#include "document/project_file.h"
#include "platform/file_io.h"
#include "platform/message_box.h"

namespace kv {

namespace {

constexpr const char* kCaption = "Kelvorama Professional";

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// Serves both a pair found damaged beforehand and a copy that fails only when it is opened.
// Without a result from setting aside, the message names the folder the file is still in and makes
// no promise about later offers.
void ReportDamaged(FrameWindow& frame, const LeftRecovery& left) {
  // The file that does not read is the one named: the copy, or its record when the copy reads.
  const std::string unread = left.projectReads ? left.files.record : left.files.project;
  const std::optional<RecoveryFiles> aside = SetRecoveryFilesAside(left.files);
  const std::string where = aside ? "It is kept in " + FolderOf(aside->record) + " and will not be offered again."
                                  : "It is left in " + FolderOf(unread) + ".";
  ShowMessageBox(&frame,
                 QString::fromStdString("Kelvorama Professional cannot read the recovery file " + FileNameOf(unread) +
                                        ". " + where),
                 kCaption, BoxButtons::Ok, BoxIcon::Exclamation);
}

// The save question comes before the read, which replaces the document. Cancelling it leaves the
// pair untouched; a failed read leaves the document as it was.
bool Recover(FrameWindow& frame, Autosave& autosave, const LeftRecovery& left) {
  Document& doc = frame.doc();
  // The document the program started with can hold work too (a file named on the command line).
  if (!frame.AskSaveChanges()) return false;
  const ProjectReadResult read = ReadProjectFile(left.files.project, doc);
  if (!read.ok) {
    ReportDamaged(frame, left);
    return false;
  }
  // The project's own path is passed here, not the copy's, so a later Save doesn't go to the
  // recovery file.
  ShowOpenedProject(frame, read, left.record->projectPath);
  doc.modified = true;
  doc.recovered = true;
  frame.SetFrameCaption();
  autosave.Adopt(left.files, *left.record);
  return true;
}

}  // namespace

void WatchAutosave(Autosave& autosave, FrameWindow& frame) {
  QObject::connect(&autosave, &Autosave::CopyFailed, &frame, [&frame, told = false](const QString& folder) mutable {
    // `told` is set before the box opens, so another failure arriving while it is up opens no
    // second one.
    if (std::exchange(told, true)) return;
    ShowMessageBox(&frame,
                   "Kelvorama Professional cannot write its recovery file in " + folder +
                       ". If the program does not close properly, the changes since the last save are lost.",
                   kCaption, BoxButtons::Ok, BoxIcon::Exclamation);
  });
  autosave.Start();
}

std::string RecoveryQuestionText(const RecoveryRecord& record) {
  const std::string name = record.projectPath.empty() ? std::string("<untitled>") : FileNameOf(record.projectPath);
  const QString time = QDateTime::fromSecsSinceEpoch(record.savedAt).toString("yyyy-MM-dd HH:mm");
  return "Kelvorama Professional did not close properly. Recover the changes to " + name + " from " +
         time.toStdString() + "?";
}

bool OfferRecovery(FrameWindow& frame, Autosave& autosave, const std::string& folder,
                   const std::optional<std::string>& onlyProject) {
  for (const LeftRecovery& left : FindLeftRecoveries(folder)) {
    // A pair without a record can't be matched to a project, so it is passed over here without a
    // message when `onlyProject` is given.
    if (onlyProject && (!left.record || left.record->projectPath != *onlyProject)) continue;
    if (left.Damaged()) {
      ReportDamaged(frame, left);
      continue;
    }
    const int answer = ShowQuestionBox(&frame, QString::fromStdString(RecoveryQuestionText(*left.record)), kCaption,
                                       {"&Recover", "&Discard", "&Later"});
    // When Recover returns false the answer is still IDYES, so the pair isn't deleted below and
    // the loop goes on.
    if (answer == IDYES && Recover(frame, autosave, left)) return true;
    if (answer == IDNO) RemoveRecoveryFiles(left.files);
  }
  return false;
}

}  // namespace kv
