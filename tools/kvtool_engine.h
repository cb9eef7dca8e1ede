// What kvtool play and render share: a project file opened as the program opens it, and the
// choice of pattern or song from the command line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "tools/kvtool_args.h"

namespace kvtool {

struct PlaySelection {
  bool song = false;
  int patternIndex = 0;  // pattern mode
  int songStart = 0;     // song mode
};

// Reads --pattern N (1 to 100, default 1) or --song with --start POS (from 0) against the opened
// document. nullopt after printing the problem; `exitCode` says which kind it was.
std::optional<PlaySelection> ReadSelection(const char* command, const ParsedArgs& parsed, const kv::Document& doc,
                                           int& exitCode);

}  // namespace kvtool
