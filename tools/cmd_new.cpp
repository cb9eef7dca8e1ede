// kvtool new OUT.kvp [--kit KIT.kbr]: an empty document as File New leaves it.
#include <string>

#include "document/file_commands_core.h"
#include "document/messages.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Builds the startup document, optionally loads a kit file over its standard kit, resets it with
// NewDocument and saves it. Every refusal returns before the save, which comes last, so a bad kit
// path leaves the output path untouched.
constexpr KnownOption kOptions[] = {{"kit", true}};

int RunNew(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 1, 1);
  if (!parsed.ok()) return UsageError("new", parsed.error);
  const std::string& out = parsed.positional[0];
  const auto kitPath = parsed.Value("kit");
  // A given but empty value is refused as a usage error here, before it can be tried as a path.
  if (kitPath && kitPath->empty()) return UsageError("new", "option \"--kit\" needs a file name");

  std::string problem;
  auto doc = NewStartupDocument(&problem);
  if (!kitPath) {
    // A problem with the startup document ends the command just when no kit file was named. With
    // --kit it merely adds a remark to the short-file warning below.
    if (!problem.empty()) return InputError(problem);
  } else {
    // As in the program: start with the standard kit, load the kit file over it, then File New.
    const auto bytes = kv::ReadFileBytes(*kitPath, kv::kKitBytes);
    if (!bytes) return InputError(*kitPath + ": cannot be opened (" + kv::MessageText(1, 0) + ")");
    // The bytes read here serve the existence and length checks; the loader gets the path, not
    // this buffer. A short file is a warning and loading goes on.
    if (bytes->size() < static_cast<std::size_t>(kv::kKitBytes)) {
      Warn(*kitPath + ": a kit file holds " + std::to_string(kv::kKitBytes) + " bytes, this one " +
           std::to_string(bytes->size()) + "; the rest of the kit is the standard kit's" +
           (problem.empty() ? "" : " (which could not be read, so zero)"));
    }
    if (!kv::LoadKitIntoDocument(*doc, *kitPath))
      return InputError(*kitPath + ": cannot be opened (" + kv::MessageText(1, 0) + ")");
  }
  kv::NewDocument(*doc);
  return SaveProjectForTool(out, *doc);
}

}  // namespace

KVTOOL_COMMAND("new", "OUT.kvp [--kit KIT.kbr]",
               "Writes an empty project as File New leaves it: one empty pattern, an empty song and the\n"
               "standard kit.\n"
               "\n"
               "  --kit KIT.kbr  the drum kit of the project instead of the standard kit\n",
               RunNew);

}  // namespace kvtool
