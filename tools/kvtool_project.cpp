/*
 * Builds the start-up document and wraps the reading and writing of project files, turning their
 * results into stderr messages and exit codes. When a project is opened, a failed read ends in an
 * error, while damage the read went past only draws warnings.
 */
#include "tools/kvtool_project.h"

#include <filesystem>
#include <iostream>

#include "document/file_commands_core.h"
#include "document/messages.h"
#include "document/project_file.h"
#include "kit/kit_file.h"
#include "tools/kvtool_command.h"

namespace kvtool {

std::unique_ptr<kv::Document> NewStartupDocument(std::string* problem) {
  auto doc = std::make_unique<kv::Document>();
  const std::string standard = kv::StandardKitPath();
  // The kit is read whether or not the caller passed problem; a failure only fills in that text,
  // and the document is completed all the same.
  if (!kv::ReadKitFile(standard, doc->kit) && problem)
    *problem = standard + ": the standard kit cannot be read (" + kv::MessageText(12, 0) + ")";
  doc->SetKitName("standard");
  kv::RebuildKeyMap(*doc);
  kv::ResetDocumentForStartup(*doc);
  // Set after the reset, so these two values stand whatever the reset leaves there.
  doc->patternCount = 1;
  doc->nextPatternNumber = 2;
  return doc;
}

void Warn(const std::string& text) {
  std::cerr << "kvtool: warning: " << text << "\n";
}

int OpenProjectForTool(const std::string& path, kv::Document& doc) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A size that cannot be read is no error yet: the limit is skipped and OpenProject decides what
  // is wrong with the path.
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kv::kMaxProjectFileBytes)
    return InputError(path + ": too large to be a project file (" + std::to_string(size) + " bytes)");

  const kv::ProjectReadResult read = kv::OpenProject(path, doc);
  if (!read.ok) {
    std::string why;
    switch (read.message) {
      case 16:
        why = "a project file name must end in .kvp";
        break;
      case 1:
        // Asked only once opening has failed, to tell a folder from other causes. It overwrites
        // ec, but this case returns before the header warning reads it.
        why = fs::is_directory(path, ec) ? "is a folder, not a file" : "cannot be opened";
        break;
      case 18:
        why = "not a project file (it does not start with \"KV\")";
        break;
      default:
        why = "cannot be read";
        break;
    }
    return InputError(path + ": " + why + " (" + kv::MessageText(read.message, doc.patternCount) + ")");
  }
  // The three warnings are independent, so one file can draw several and still be answered with
  // kExitOk. The size shows as "?" when it could not be read above.
  if (!read.headerComplete)
    Warn(path + ": the file ends inside the header (" + (ec ? std::string("?") : std::to_string(size)) + " of " +
         std::to_string(kv::kProjectHeaderBytes) +
         " bytes); the fields it does not reach keep a new document's values");
  if (read.skippedRecords > 0)
    Warn(path + ": " + std::to_string(read.skippedRecords) +
         " hit record(s) outside pattern 0-99, line 0-24 or step 0-63 were skipped");
  if (read.droppedBytes > 0)
    Warn(path + ": the last " + std::to_string(read.droppedBytes) +
         " byte(s) are a record cut short by the end of the file and were ignored");
  return kExitOk;
}

int SaveProjectForTool(const std::string& path, const kv::Document& doc) {
  // Only success or failure is looked at, so every failed write is reported with message 1.
  if (!kv::WriteProjectFile(path, doc))
    return InputError(path + ": cannot be written (" + kv::MessageText(1, 0) + "); an existing file is left as it was");
  return kExitOk;
}

}  // namespace kvtool
