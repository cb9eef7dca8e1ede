// kvtool convert FILE.kvp MAP.cnv OUT.kvp: the kit conversion of a saved conversion file (its map
// and destination kit) applied to every pattern, as the conversion dialog's OK does.
#include <string>

#include "document/messages.h"
#include "kit/kit_conversion.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

int RunConvert(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, {}, 3, 3);
  if (!parsed.ok()) return UsageError("convert", parsed.error);
  const std::string& in = parsed.positional[0];
  const std::string& mapPath = parsed.positional[1];
  const std::string& out = parsed.positional[2];

  auto doc = NewStartupDocument();
  if (const int code = OpenProjectForTool(in, *doc); code != kExitOk) return code;

  kv::ConversionState state;
  kv::BeginConversion(state);
  const auto read = kv::LoadConversionFile(state, mapPath);
  if (!read) return InputError(mapPath + ": cannot be opened (" + kv::MessageText(1, 0) + ")");
  // The dialog fills a short file's missing bytes from what it held before; a fresh tool holds
  // nothing worth keeping, so a cut file would give a kit of zeros.
  if (*read < kv::kConversionFileBytes)
    return InputError(mapPath + ": a conversion file holds " + std::to_string(kv::kConversionFileBytes) +
                      " bytes, this one only " + std::to_string(*read));
  for (int line = 0; line < kv::kLines; ++line) {
    const int to = state.map[line];
    if (to < 0 || to >= kv::kLines)
      Warn(mapPath + ": line " + std::to_string(line) + " is mapped to " + std::to_string(to) +
           ", which is no line; its hits are dropped");
  }
  if (const int message = kv::ConfirmConversion(*doc, state); message != 0)
    return InputError(mapPath + ": " + kv::MessageText(message, doc->patternCount));
  return SaveProjectForTool(out, *doc);
}

}  // namespace

KVTOOL_COMMAND("convert", "FILE.kvp MAP.cnv OUT.kvp",
               "Applies a saved kit conversion file (its line map and its destination kit) to every pattern\n"
               "of FILE.kvp, as the conversion dialog's OK does, and writes the result to OUT.kvp.\n",
               RunConvert);

}  // namespace kvtool
