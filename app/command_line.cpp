/*
 * Turns the argument list into one action with its file or error text, without side effects.
 * ParseCommandLine walks the arguments once, setting file names aside and stepping over the
 * toolkit's options, and counts the files only after the walk. Usage builds the result for each
 * rejected line, while UsageText and VersionText only return text for the caller to print.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv {

namespace {

// The toolkit's own options, which it takes out of the arguments itself once it starts.
constexpr std::array<std::string_view, 12> kToolkitOptionsWithValue = {"-platform",        "-platformpluginpath",
                                                                       "-platformtheme",   "-plugin",
                                                                       "-qwindowgeometry", "-qwindowicon",
                                                                       "-qwindowtitle",    "-display",
                                                                       "-geometry",        "-style",
                                                                       "-stylesheet",      "-session"};
constexpr std::array<std::string_view, 4> kToolkitFlags = {"-reverse", "-nograb", "-dograb", "-sync"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& list, std::string_view arg) {
  return std::find(list.begin(), list.end(), arg) != list.end();
}

CommandLine Usage(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Usage;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Tested first, so that after "--" even "--help" is a file name. A lone "-" and an empty
    // argument count as files too; an empty one alone leaves the file empty, which means none.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returns at once, so the first deciding argument wins: "a b --help" gives Help although two
      // files are named, but "--bad --help" gives Usage.
      line.action = CommandLine::Action::Help;
      return line;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (OneOf(kToolkitOptionsWithValue, arg)) {
      // The increment skips the value: in "-style fusion a.kvp" the index goes from 0 to 1 and the
      // loop moves on to a.kvp at 2. With "-style" last it reaches args.size() and the value is
      // missing.
      if (++i == args.size()) return Usage("option " + arg + " needs a value");
    } else if (!OneOf(kToolkitFlags, arg)) {
      return Usage("unknown option " + arg);
    }
  }
  if (files.size() > 1) return Usage("one file at a time");
  if (!files.empty()) line.file = files.front();
  return line;
}

std::string UsageText() {
  return "usage: kvpro [FILE]\n"
         "  FILE    a project (.kvp) to open, a MIDI file (.mid, .midi, .smf) to import, or a drum kit (.kbr)\n"
         "          to load\n"
         "  --help     show this text\n"
         "  --version  show the program's version\n";
}

std::string VersionText() {
  return std::string("Kelvorama Professional ") + KV_VERSION + "\n";
}

}  // namespace kv
