/*
 * Surrounds the reading and writing of a project file with the matching changes to the document's
 * counters, file name, flags and undo history. These follow only after the read or write has
 * succeeded, so a failed save leaves the document marked as modified and tied to its former file.
 */
#include "document/file_commands_core.h"

#include "document/undo_history.h"
#include "platform/file_io.h"

namespace kv {

namespace {
constexpr const char* kUntitledFile = "<untitled>";

std::string ShownFileName(const Document& doc) {
  return doc.currentFileName.empty() ? std::string(kUntitledFile) : doc.currentFileName;
}
}  // namespace

void NewDocument(Document& doc) {
  if (doc.undoHistory) doc.undoHistory->Clear();
  // Must come before the counters are reset, because it takes the range to clear from the old
  // nextPatternNumber. With 2 already set, only the first pattern would be emptied.
  ClearDocument(doc);
  doc.divisionsPerBeat = 8;
  doc.modified = false;
  doc.patternCount = 1;
  doc.nextPatternNumber = 2;
  doc.currentPattern.store(0);
}

void ApplyOpenedProject(Document& doc, const ProjectReadResult& read, const std::string& path) {
  // The file replaced the document as a whole: nothing of the one before can be undone into it.
  if (doc.undoHistory) doc.undoHistory->Clear();
  doc.currentFileName = FileNameOf(path);
  doc.currentFilePath = path;
  doc.modified = false;
  doc.recovered = false;
  // highestPattern is an index from 0: 4 gives five patterns and 6 as the next number. A file
  // without records reports 0 and so still gives one pattern.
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
  // An empty path is refused before any write is tried, so the caller can ask for a name.
  if (doc.currentFilePath.empty()) return false;
  if (!WriteProjectFile(doc.currentFilePath, doc)) return false;
  doc.modified = false;
  doc.recovered = false;
  if (doc.undoHistory) doc.undoHistory->MarkSaved();
  return true;
}

bool SaveProjectAs(Document& doc, const std::string& path) {
  if (!WriteProjectFile(path, doc)) return false;
  doc.currentFileName = FileNameOf(path);
  doc.currentFilePath = path;
  doc.modified = false;
  doc.recovered = false;
  if (doc.undoHistory) doc.undoHistory->MarkSaved();
  return true;
}

std::string FrameCaptionText(const Document& doc) {
  return std::string("Kelvorama Professional ") + " - " + ShownFileName(doc) + (doc.recovered ? " (recovered)" : "");
}

std::string SaveChangesQuestionText(const Document& doc) {
  return std::string("Save changes to ") + " " + ShownFileName(doc) + "?";
}

}  // namespace kv
