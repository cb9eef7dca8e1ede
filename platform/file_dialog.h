// The common Open and Save dialogs with the old titles, filters, default extension and options.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "platform/kvplatform_export.h"

namespace kv {

struct FileDialogType {
  QString description;  // "FLAC files "
  QString extension;    // "flac"
};

struct FileDialogOptions {
  bool save = false;
  QString title;
  QString filterDescription;  // "Kelvorama files "
  QString filterPattern;      // "*.kvp"
  QString defaultExtension;   // "kvp", appended when the typed name has none
  bool fileMustExist = false;
  bool overwritePrompt = false;
  // Further types listed after the first; picking one makes its extension the one appended.
  std::vector<FileDialogType> moreTypes;
  // The folder the dialog opens in; empty for the project's folder (SetFileDialogFolder). The
  // dialogs recorded by ShownFileDialogs carry the folder they opened in.
  QString startFolder;
};

// The common dialog of one file type: an Open dialog wants a file that exists, a Save dialog asks
// before it overwrites one. The filter is `filterDescription` with "*." + `extension`, which is
// also appended to a typed name without one.
KVPLATFORM_EXPORT FileDialogOptions FileOptions(bool save, const QString& title, const QString& filterDescription,
                                                const QString& extension);

// The filter line the dialog shows: the description with its pattern in parentheses, once.
KVPLATFORM_EXPORT QString NameFilterText(const FileDialogOptions& options);

// The chosen full path, or nullopt on Cancel. A save dialog answers a name of one of its types.
KVPLATFORM_EXPORT std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogOptions& options);

// The folder of the open project (or of the last one), where every file dialog opens.
KVPLATFORM_EXPORT void SetFileDialogFolder(const QString& folder);

// Tests: the next dialog answers this (a path, or nullopt for Cancel) without being shown.
KVPLATFORM_EXPORT void PushFileDialogAnswer(std::optional<QString> answer);
KVPLATFORM_EXPORT void ClearFileDialogAnswers();
KVPLATFORM_EXPORT const std::vector<FileDialogOptions>& ShownFileDialogs();
KVPLATFORM_EXPORT void ClearShownFileDialogs();

}  // namespace kv
