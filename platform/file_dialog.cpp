#include "platform/file_dialog.h"

#include <deque>

#include <QFileDialog>
#include <QFileInfo>

namespace kv {

namespace {
struct ScriptedAnswer {
  bool cancelled;
  QString path;
};
std::deque<ScriptedAnswer> answers;
std::vector<FileDialogSpec> shown;
}  // namespace

std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogSpec& spec) {
  shown.push_back(spec);
  if (!answers.empty()) {
    const ScriptedAnswer answer = answers.front();
    answers.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.path;
  }
  QFileDialog dialog(owner, spec.title);
  dialog.setNameFilter(spec.filterDescription + "(" + spec.filterPattern + ")");
  dialog.setDefaultSuffix(spec.defaultExtension);
  dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!spec.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

void PushFileDialogAnswer(std::optional<QString> answer) {
  answers.push_back({!answer.has_value(), answer.value_or(QString())});
}
const std::vector<FileDialogSpec>& ShownFileDialogs() { return shown; }
void ClearShownFileDialogs() { shown.clear(); }

}  // namespace kv
