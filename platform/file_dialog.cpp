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
std::vector<FileDialogOptions> shown;

// Most descriptions name their pattern already; the dialog shows it once.
QString FilterLine(const QString& description, const QString& filterPattern) {
  const QString pattern = "(" + filterPattern + ")";
  if (description.contains(pattern)) return description.trimmed();
  return description + pattern;
}

}  // namespace

FileDialogOptions FileOptions(bool save, const QString& title, const QString& filterDescription,
                              const QString& extension) {
  FileDialogOptions options;
  options.save = save;
  options.title = title;
  options.filterDescription = filterDescription;
  options.filterPattern = "*." + extension;
  options.defaultExtension = extension;
  options.fileMustExist = !save;
  options.overwritePrompt = save;
  return options;
}

QString NameFilterText(const FileDialogOptions& options) {
  return FilterLine(options.filterDescription, options.filterPattern);
}

std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogOptions& options) {
  shown.push_back(options);
  if (!answers.empty()) {
    const ScriptedAnswer answer = answers.front();
    answers.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.path;
  }
  QFileDialog dialog(owner, options.title);
  QStringList filters{NameFilterText(options)};
  QStringList extensions{options.defaultExtension};
  for (const auto& type : options.moreTypes) {
    filters << FilterLine(type.description, "*." + type.extension);
    extensions << type.extension;
  }
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(options.defaultExtension);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    const auto index = filters.indexOf(filter);
    if (index >= 0) dialog.setDefaultSuffix(extensions[index]);
  });
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(options.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!options.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

void PushFileDialogAnswer(std::optional<QString> answer) {
  answers.push_back({!answer.has_value(), answer.value_or(QString())});
}
void ClearFileDialogAnswers() {
  answers.clear();
}
const std::vector<FileDialogOptions>& ShownFileDialogs() {
  return shown;
}
void ClearShownFileDialogs() {
  shown.clear();
}

}  // namespace kv
