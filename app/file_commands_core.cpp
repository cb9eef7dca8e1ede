/*
 * Keeps a document's name, path, modified flag and pattern numbering in step with its project
 * file, without any windows. The opening and saving routines do the file work first and change
 * these fields only when it succeeds.
 */
#include "app/file_commands_core.h"

#include "platform/file_io.h"

namespace kv {

namespace {
constexpr const char* kUntitledFile = "<untitled>";

// An empty name marks a document that has no file yet.
std::string ShownFileName(const Document& doc) {
  return doc.currentFileName.empty() ? std::string(kUntitledFile) : doc.currentFileName;
}
}  // namespace

void NewDocument(Document& doc) {
  ClearDocument(doc);
  doc.divisionsPerBeat = 8;
  doc.modified = false;
  doc.patternCount = 1;
  doc.nextPatternNumber = 2;
  doc.currentPattern.store(0);
}

// highestPattern is an index from 0: a highest index of 4 gives 5 patterns, and the next new one
// gets number 6.
void ApplyOpenedProject(Document& doc, const ProjectReadResult& read, const std::string& path) {
  doc.currentFileName = FileNameOf(path);
  doc.currentFilePath = path;
  doc.modified = false;
  doc.patternCount = read.highestPattern + 1;
  doc.nextPatternNumber = doc.patternCount + 1;
  doc.currentPattern.store(0);
  RebuildKeyMap(doc);
}

ProjectReadResult OpenProject(const std::string& path, Document& doc) {
  const ProjectReadResult read = ReadProjectFile(path, doc);
  if (read.ok) ApplyOpenedProject(doc, read, path);
  return read;
}

bool SaveProject(Document& doc) {
  // Without a path there is nowhere to write; the caller must use SaveProjectAs.
  if (doc.currentFilePath.empty()) return false;
  if (!WriteProjectFile(doc.currentFilePath, doc)) return false;
  doc.modified = false;
  return true;
}

bool SaveProjectAs(Document& doc, const std::string& path) {
  // Written before the name changes: after a failure the document still belongs to its former
  // file.
  if (!WriteProjectFile(path, doc)) return false;
  doc.currentFileName = FileNameOf(path);
  doc.currentFilePath = path;
  doc.modified = false;
  return true;
}

std::string FrameCaptionText(const Document& doc) {
  return std::string("Kelvorama Professional ") + " - " + ShownFileName(doc);
}

std::string SaveChangesQuestionText(const Document& doc) {
  return std::string("Save changes to ") + " " + ShownFileName(doc) + "?";
}

}  // namespace kv
