// The program's command line: `kvpro [FILE]`, `kvpro --help`, `kvpro --version`. Read before the
// windowing system is asked for anything, so help and version work without a display.
#pragma once

#include <string>
#include <vector>

namespace kv {

inline constexpr int kExitUsage = 64;

struct CommandLine {
  enum class Action { Run, Help, Version, Usage } action = Action::Run;
  std::string file;   // Run: the file to open at start, empty for none
  std::string error;  // Usage: what is wrong
};

// `args` without the program's name. The options of the windowing toolkit (-platform NAME,
// -style NAME, ...) are let through for it; "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace kv
