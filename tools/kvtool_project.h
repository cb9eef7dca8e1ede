// What several kvtool subcommands share: a document as the program holds it after start-up, and
// project files read and written with the tool's messages and exit codes.
#pragma once

#include <memory>
#include <string>

#include "document/document.h"

namespace kvtool {

// The document right after start-up without a KVPRO.INI: the standard kit kv.std of the data folder
// (kit name "standard"), empty song, patterns and titles, one pattern. When kv.std cannot be read the
// kit stays all zero and `problem` (if given) says so.
std::unique_ptr<kv::Document> NewStartupDocument(std::string* problem = nullptr);

// Opens a project file into `doc` as File Open does. Prints the error (naming the file) and answers
// kExitBadInput when the file cannot be used; prints warnings on stderr for damage the reading went
// past (header cut short, records skipped or cut short) and answers kExitOk.
int OpenProjectForTool(const std::string& path, kv::Document& doc);

// Writes `doc` to `path` (atomically). Prints the error and answers kExitBadInput on failure.
int SaveProjectForTool(const std::string& path, const kv::Document& doc);

// "kvtool: warning: " and the text, on stderr.
void Warn(const std::string& text);

}  // namespace kvtool
