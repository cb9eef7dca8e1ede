// The subcommands of kvtool. Each lives in its own file and registers itself with
// KVTOOL_COMMAND, together with its usage: the synopsis and the help text are written once, there,
// and kvtool --help, kvtool COMMAND --help and the usage errors all print them from the registry.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kvtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitUsage = 64;

// Arguments after the subcommand's name. Prints its own errors on stderr and answers the exit code.
using CommandFn = int (*)(std::span<const std::string> args);

struct CommandInfo {
  std::string_view name;
  std::string_view usage;  // the argument synopsis after "kvtool NAME"
  std::string_view help;   // what the command does, then its options, for kvtool NAME --help
  CommandFn run;
};

bool RegisterCommand(const CommandInfo& info);

// A usage error of `command`: prints the message and the synopsis, answers kExitUsage.
int UsageError(std::string_view command, std::string_view message);
// A bad-input error: prints "kvtool: " and the message, answers kExitBadInput.
int InputError(std::string_view message);

}  // namespace kvtool

#define KVTOOL_COMMAND(name, usage, help, fn) \
  static const bool kvtoolRegistered_##fn = ::kvtool::RegisterCommand({name, usage, help, fn})
