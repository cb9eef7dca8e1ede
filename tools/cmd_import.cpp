// kvtool import IN.mid OUT.kvp --from A --to B --channel C [--into EXISTING.kvp] [--kit KIT.kbr]
// [--map KEY=LINE ...] [--drop-unknown]: the program's MIDI import, into a new document or appended
// to an existing one, then written as a project file.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "document/file_commands_core.h"
#include "document/messages.h"
#include "kit/kit_file.h"
#include "midifile/midi_import.h"
#include "pattern/purge.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Turns a range of measures from a MIDI file into patterns of one in-memory document and saves it
// as the last step, so an earlier error writes no project. The document comes first, either new or
// read from --into, because --map values may name instruments of its kit. The import then asks a
// callback about keys the kit lacks; the callback answers from the map or records the key as
// unmapped. Recorded keys stop the run unless --drop-unknown is given, and the patterns are purged
// before saving.
constexpr std::string_view kName = "import";
constexpr KnownOption kOptions[] = {{"from", true}, {"to", true},  {"channel", true},      {"into", true},
                                    {"kit", true},  {"map", true}, {"drop-unknown", false}};
// The settings dialog's fields take 3 digits for the measures.
constexpr long kMaxMeasure = 999;

// Compares without regard to case. The length test comes first because std::equal reads as many
// characters from b as a has. The casts to unsigned char are needed because std::tolower is
// undefined for negative values other than EOF.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A line by its number (0 to 24, as kvtool info counts them) or by its instrument name in the kit.
std::optional<int> LineOf(std::string_view text, const kv::DrumKit& kit) {
  if (const auto n = ParseIntegerOption(text, 0, kv::kLines - 1)) return static_cast<int>(*n);
  // If two lines share a name, the lower line is taken. Empty text is excluded, so it cannot match
  // a line without a name.
  for (int l = 0; l < kv::kLines; ++l)
    if (!text.empty() && SameText(kit.Name(l), text)) return l;
  return std::nullopt;
}

// Every --map value: KEY=LINE, several of them separated by commas.
std::optional<std::string> ReadMaps(const ParsedArgs& parsed, const kv::DrumKit& kit, std::map<int, int>& maps) {
  // An empty optional means success and a string is the error text. Entries before a bad one are
  // already in maps, so the caller must give up on an error.
  for (const auto& [name, value] : parsed.options) {
    if (name != "map") continue;
    std::size_t start = 0;
    // For "36=0,38=1" (size 9) the first comma is at 4, giving "36=0" and start 5; the next search
    // finds none and is clamped to 9, giving "38=1" and start 10, which ends the loop. Because
    // start may equal the size, an empty value or a trailing comma yields an empty item, which is
    // refused as not KEY=LINE.
    while (start <= value.size()) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      const std::string item = value.substr(start, comma - start);
      start = comma + 1;
      const std::size_t equals = item.find('=');
      if (equals == std::string::npos) return "--map takes KEY=LINE, not \"" + item + "\"";
      const auto key = ParseIntegerOption(std::string_view(item).substr(0, equals), 0, 127);
      if (!key) return "--map: the key must be a MIDI key 0 to 127, not \"" + item.substr(0, equals) + "\"";
      const auto line = LineOf(std::string_view(item).substr(equals + 1), kit);
      if (!line)
        return "--map: \"" + item.substr(equals + 1) + "\" is neither a line 0 to 24 nor an instrument of the kit";
      // A key given twice keeps its last line, across commas and repeated options alike.
      maps[static_cast<int>(*key)] = *line;
    }
  }
  return std::nullopt;
}

// The MIDI keys met that the kit does not have, one flag per key.
using KeySet = std::bitset<128>;

std::string KeyList(const KeySet& keys) {
  std::string list;
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys.test(k)) list += (list.empty() ? "" : ", ") + std::to_string(k);
  return list;
}

int RunImport(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 2, 2);
  if (!parsed.ok()) return UsageError(kName, parsed.error);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];

  kv::ImportSettings settings;
  struct Field {
    const char* option;
    long low;
    long high;
    int* value;
  };
  // Each row holds an option, its limits and the settings member it fills, so the three required
  // numbers share one check.
  for (const Field& f : {Field{"from", 1, kMaxMeasure, &settings.from}, Field{"to", 1, kMaxMeasure, &settings.to},
                         Field{"channel", 1, 16, &settings.channel}}) {
    const auto text = parsed.Value(f.option);
    if (!text) return UsageError(kName, std::string("--") + f.option + " is required");
    const auto value = ParseIntegerOption(*text, f.low, f.high);
    if (!value)
      return UsageError(kName, std::string("--") + f.option + " must be " + std::to_string(f.low) + " to " +
                                   std::to_string(f.high) + ", not \"" + *text + "\"");
    *f.value = static_cast<int>(*value);
  }
  // Equal values are accepted: --from 3 --to 3 takes one measure.
  if (settings.to < settings.from)
    return UsageError(kName, "--to comes before --from (" + kv::MessageText(14, 0) + ")");
  const auto into = parsed.Value("into");
  const auto kit = parsed.Value("kit");
  if (into && kit) return UsageError(kName, "--kit is for a new document; with --into the project's own kit is used");
  if ((into && into->empty()) || (kit && kit->empty())) return UsageError(kName, "an option needs a file name");
  settings.append = into.has_value();

  std::string problem;
  // A problem reported here ends the run only when neither --into nor --kit is given; the other
  // two branches do not look at it.
  auto doc = NewStartupDocument(&problem);
  if (into) {
    if (const int code = OpenProjectForTool(*into, *doc); code != kExitOk) return code;
  } else {
    if (kit) {
      if (!kv::LoadKitIntoDocument(*doc, *kit))
        return InputError(*kit + ": cannot be opened (" + kv::MessageText(1, 0) + ")");
    } else if (!problem.empty()) {
      return InputError(problem);
    }
    kv::NewDocument(*doc);
  }

  std::map<int, int> maps;
  // This has to follow the choice of document above, since names are looked up in the kit that the
  // import will use.
  if (const auto error = ReadMaps(parsed, doc->kit, maps)) return UsageError(kName, *error);
  for (const auto& [key, line] : maps)
    if (const int known = doc->LineForKey(key); known != kv::kNoLine)
      Warn("--map " + std::to_string(key) + "=" + std::to_string(line) + " is not used: the kit plays key " +
           std::to_string(key) + " on line " + std::to_string(known));

  if (const int message = kv::CheckImportSettings(settings, doc->patternCount); message != 0)
    return InputError((into ? *into : out) + ": " + kv::MessageText(message, doc->patternCount));

  std::error_code ec;
  // The error_code overload does not throw. A path that does not exist gives false here and is
  // left for the import to report.
  if (std::filesystem::is_directory(in, ec)) return InputError(in + ": is a folder, not a MIDI file");

  KeySet unmapped;
  // Returning kDroppedKey lets the import carry on, so one run collects every unmapped key it
  // meets instead of stopping at the first.
  const kv::ImportResult result = kv::ImportMidiFile(in, settings, *doc, [&](int key) {
    const auto it = maps.find(key);
    if (it != maps.end()) return static_cast<std::uint8_t>(it->second);
    unmapped.set(static_cast<std::size_t>(key));
    return kv::kDroppedKey;
  });
  if (!result.ok) {
    if (result.message == 24)
      return InputError(*into + ": its patterns have " + std::to_string(doc->divisionsPerBeat) +
                        " divisions per beat (" + result.text + ")");
    if (result.openError == kv::SmfError::kNotMidi) return InputError(in + ": " + kv::SmfErrorText(result.openError));
    return InputError(in + ": " + result.text);
  }
  // By now the document in memory has changed, but returning here skips the save, which is why the
  // message can say that nothing was written.
  if (unmapped.any()) {
    if (!parsed.Has("drop-unknown"))
      return InputError(in + ": key(s) " + KeyList(unmapped) +
                        " are not in the kit; give --map KEY=LINE for each, or --drop-unknown; nothing was written");
    Warn(in + ": the notes of key(s) " + KeyList(unmapped) + ", which the kit does not have, were dropped");
  }
  // The program's import ends with its purge command; the tool does the same to the document.
  kv::PurgePatterns(*doc);
  return SaveProjectForTool(out, *doc);
}

}  // namespace

KVTOOL_COMMAND("import",
               "IN.mid OUT.kvp --from A --to B --channel C [--into EXISTING.kvp] [--kit KIT.kbr] [--map KEY=LINE ...] "
               "[--drop-unknown]",
               "Imports measures A to B of a Standard MIDI File as patterns, one measure each at 16 divisions\n"
               "per beat, as Import MIDI File does: every Note On of channel C becomes a hit on the line\n"
               "whose key it plays, its velocity the loudness. Writes the project to OUT.kvp. A key the kit\n"
               "does not have stops the import, unless --map or --drop-unknown says what to do with it.\n"
               "\n"
               "  --from A, --to B     the measures, counted from 1 (required)\n"
               "  --channel C          the MIDI channel to take the notes from, 1 to 16 (required)\n"
               "  --into EXISTING.kvp  append to the free patterns of this project instead of a new one\n"
               "  --kit KIT.kbr        the drum kit of the new project (default: the standard kit)\n"
               "  --map KEY=LINE       the notes of MIDI key KEY go to LINE: 0 to 24, or an instrument\n"
               "                       name of the kit; repeated, or several separated by commas\n"
               "  --drop-unknown       drop the notes of keys the kit does not have\n",
               RunImport);

}  // namespace kvtool
