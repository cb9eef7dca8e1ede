// kvtool: the command-line face of the program's core, with no windows.
#include <algorithm>
#include <iostream>
#include <vector>

#include "tools/engine_commands.h"
#include "tools/kvtool_command.h"

namespace kvtool {

namespace {
std::vector<CommandInfo>& Commands() {
  static std::vector<CommandInfo> commands;
  return commands;
}

const CommandInfo* FindLoadedCommand(std::string_view name) {
  for (const auto& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

// The engine's commands are looked for only when no command of the program itself has the name.
const CommandInfo* FindCommand(std::string_view name) {
  if (const CommandInfo* c = FindLoadedCommand(name)) return c;
  if (!LoadEngineCommands().empty()) return nullptr;
  return FindLoadedCommand(name);
}

// Says why the engine's commands are missing from a listing, when they are.
void ReportMissingEngineCommands() {
  if (const std::string why = LoadEngineCommands(); !why.empty())
    std::cerr << "kvtool: the engine's commands cannot be loaded: " << why << "\n";
}

void PrintUsage(std::ostream& out) {
  ReportMissingEngineCommands();
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  out << "usage:\n";
  for (const auto& c : commands) out << "  kvtool " << c.name << " " << c.usage << "\n";
  out << "  kvtool COMMAND --help\n"
         "  kvtool --version\n";
}

void PrintHelp(const CommandInfo& c, std::ostream& out) {
  out << "usage: kvtool " << c.name << " " << c.usage << "\n\n" << c.help;
}

// --help (or -h) among a command's options, before a "--" that ends them.
bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

int UnknownCommand(const std::string& name) {
  std::cerr << "kvtool: unknown command \"" << name << "\"\n";
  PrintUsage(std::cerr);
  return kExitUsage;
}
}  // namespace

bool RegisterCommand(const CommandInfo& info) {
  Commands().push_back(info);
  return true;
}

int UsageError(std::string_view command, std::string_view message) {
  std::cerr << "kvtool " << command << ": " << message << "\n";
  if (const auto* c = FindLoadedCommand(command)) std::cerr << "usage: kvtool " << c->name << " " << c->usage << "\n";
  return kExitUsage;
}

int InputError(std::string_view message) {
  std::cerr << "kvtool: " << message << "\n";
  return kExitBadInput;
}

}  // namespace kvtool

int main(int argc, char** argv) {
  using namespace kvtool;
  if (argc < 2) {
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "--version") {
    std::cout << "kvtool (Kelvorama Professional) " << KV_VERSION << "\n";
    return kExitOk;
  }
  if (name == "help" && !args.empty()) {
    const CommandInfo* command = FindCommand(args[0]);
    if (!command) return UnknownCommand(args[0]);
    PrintHelp(*command, std::cout);
    return kExitOk;
  }
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(std::cout);
    return kExitOk;
  }
  const CommandInfo* command = FindCommand(name);
  if (!command) return UnknownCommand(name);
  if (AsksForHelp(args)) {
    PrintHelp(*command, std::cout);
    return kExitOk;
  }
  try {
    return command->run(args);
  } catch (const std::exception& e) {
    // Nothing is expected to throw; should anything, the user gets a message, not an abort.
    std::cerr << "kvtool " << name << ": " << e.what() << "\n";
    return kExitBadInput;
  }
}
