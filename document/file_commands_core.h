// The parts of File New, Open, Save and Save As that change the document, shared by the frame's
// commands and kvtool. Windows (closing and opening pattern windows, the caption, the kit window)
// stay with the caller.
#pragma once

#include <string>

#include "document/document.h"
#include "document/project_file.h"

namespace kv {

// File New: empties the document, divisions per beat 8, one pattern (PatternCount 1,
// NextPatternNumber 2: the caller opens the window of pattern 1), current pattern 0, Modified clear.
// The kit, kit name, tempo and beats per measure stay. Call CloseAllPatternWindows before: both
// walk the patterns in use of the old document.
void NewDocument(Document& doc);

// After a successful read: PatternCount from the highest pattern read, NextPatternNumber after it,
// current pattern 0, Modified clear, the key map from the new kit, and the document's file.
void ApplyOpenedProject(Document& doc, const ProjectReadResult& read, const std::string& path);

// ReadProjectFile followed, on success, by ApplyOpenedProject. The pattern windows of the old
// document must be closed before (their range is the old document's patterns in use).
ProjectReadResult OpenProject(const std::string& path, Document& doc);

// File Save to the document's own file: false (message 1) when it cannot be written or the document
// has no file yet (the frame runs Save As for that); Modified is cleared only on success.
bool SaveProject(Document& doc);

// Save As to `path`: on success the document's file becomes `path` and Modified is cleared; on
// failure nothing of the document changes.
bool SaveProjectAs(Document& doc, const std::string& path);

// "Kelvorama Professional  - NAME", or "<untitled>" for a document without a file; " (recovered)"
// after it while the document is a recovered copy not saved since.
std::string FrameCaptionText(const Document& doc);

// The text of the save-changes question: "Save changes to  NAME?" (two blanks), "<untitled>" without a file.
std::string SaveChangesQuestionText(const Document& doc);

}  // namespace kv
