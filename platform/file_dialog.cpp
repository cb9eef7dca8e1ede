#include "platform/file_dialog.h"

#include <deque>

#include <QFileDialog>
#include <QFileInfo>

#include "platform/dialog_template.h"
#include "platform/folder_list_accessible.h"
#include "platform/message_box.h"

namespace kv {

namespace {
struct ScriptedAnswer {
  bool cancelled;
  QString path;
};
std::deque<ScriptedAnswer> answers;
std::vector<FileDialogOptions> shown;
QString dialogFolder;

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

namespace {

// The name a save dialog of one file type writes when `typed` was typed: a name with another
// extension ("song.mid" in the project dialog) gets the type's after it, as a name without one
// does, so the file is of the type it is saved as and opens again as one. A dialog of several types
// answers the name as typed; its caller says which extensions it takes.
QString WithTypeExtension(const QString& typed, const FileDialogOptions& options) {
  const QString& type = options.defaultExtension;
  if (!options.save || !options.moreTypes.empty() || typed.isEmpty() || type.isEmpty()) return typed;
  if (QFileInfo(typed).suffix().compare(type, Qt::CaseInsensitive) == 0) return typed;
  return typed.endsWith('.') ? typed + type : typed + '.' + type;
}

// The widget dialog checks for an existing file on accept: the name it checks must be the one
// written, so the type's extension goes on before.
class TypedFileDialog : public QFileDialog {
 public:
  TypedFileDialog(QWidget* owner, const FileDialogOptions& options)
      : QFileDialog(owner, options.title), options_(options) {}

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && files.size() == 1 && !QFileInfo(files.front()).isDir()) {
      const QString typed = files.front();
      const QString written = WithTypeExtension(typed, options_);
      if (written != typed) selectFile(written);
    }
    QFileDialog::accept();
  }

 private:
  const FileDialogOptions& options_;
};

}  // namespace

std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogOptions& options) {
  FileDialogOptions opened = options;
  if (opened.startFolder.isEmpty()) opened.startFolder = dialogFolder;
  shown.push_back(opened);
  if (!answers.empty()) {
    const ScriptedAnswer answer = answers.front();
    answers.pop_front();
    if (answer.cancelled) return std::nullopt;
    return WithTypeExtension(answer.path, options);
  }
  // Before the dialog is made: its views announce themselves as they are set up.
  InstallFolderListAccessibility();
  TypedFileDialog dialog(owner, options);
  dialog.setWindowFlags(kDialogWindowFlags);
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
  if (!opened.startFolder.isEmpty()) dialog.setDirectory(opened.startFolder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
  // A dialog of the desktop's own never calls accept() above: its name gets the extension here, and
  // the question it asked was about another file.
  const QString written = WithTypeExtension(chosen, options);
  if (written != chosen && options.overwritePrompt && QFileInfo::exists(written) &&
      ShowMessageBox(
          owner, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(written).fileName()),
          options.title, BoxButtons::YesNo, BoxIcon::Exclamation) != IDYES)
    return std::nullopt;
  return written;
}

void SetFileDialogFolder(const QString& folder) {
  dialogFolder = folder;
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
