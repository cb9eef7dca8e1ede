// kvtool: the command-line face of the program's core, with no windows.
#include <algorithm>
#include <iostream>
#include <vector>

#include "tools/kvtool_command.h"

namespace kvtool {

namespace {
std::vector<CommandInfo>& Commands() {
  static std::vector<CommandInfo> commands;
  return commands;
}

const CommandInfo* FindCommand(std::string_view name) {
  for (const auto& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

void PrintUsage(std::ostream& out) {
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  out << "usage:\n";
  for (const auto& c : commands) out << "  kvtool " << c.name << " " << c.usage << "\n";
}
}  // namespace

bool RegisterCommand(const CommandInfo& info) {
  Commands().push_back(info);
  return true;
}

int UsageError(std::string_view command, std::string_view message) {
  std::cerr << "kvtool " << command << ": " << message << "\n";
  if (const auto* c = FindCommand(command)) std::cerr << "usage: kvtool " << c->name << " " << c->usage << "\n";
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
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(std::cout);
    return kExitOk;
  }
  const CommandInfo* command = FindCommand(name);
  if (!command) {
    std::cerr << "kvtool: unknown command \"" << name << "\"\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    return command->run(args);
  } catch (const std::exception& e) {
    // Nothing is expected to throw; should anything, the user gets a message, not an abort.
    std::cerr << "kvtool " << name << ": " << e.what() << "\n";
    return kExitBadInput;
  }
}
