/*
 * Sorts command-line words into positional arguments and name/value pairs in one pass from left to
 * right. The first bad option ends the pass, and the number of positional arguments is checked
 * only after it. Has and Value then query the pairs, and ParseIntegerOption turns a value's text
 * into a bounded number.
 */
#include "tools/kvtool_args.h"

#include <algorithm>
#include <charconv>

namespace kvtool {

bool ParsedArgs::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
  // Searched from the back so that a repeated option's later value wins: --start 1 --start 5 gives
  // "5".
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const KnownOption> options, std::size_t minPositional,
                     std::size_t maxPositional) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty word or a lone "-" is shorter than two characters and so counts as positional, not
    // as an option.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 1, "-") != 0) {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg.compare(0, 2, "--") != 0) {
      parsed.error = "unknown option \"" + arg + "\"";
      return parsed;
    }
    const auto equals = arg.find('=');
    // For "--start=5" the sign is at index 7, so the name is the 5 characters from index 2.
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const auto option =
        std::find_if(options.begin(), options.end(), [&](const KnownOption& o) { return o.name == name; });
    if (option == options.end()) {
      parsed.error = "unknown option \"--" + name + "\"";
      return parsed;
    }
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        parsed.error = "option \"--" + name + "\" takes no value";
        return parsed;
      }
      parsed.options.emplace_back(name, "");
      continue;
    }
    if (equals != std::string::npos) {
      parsed.options.emplace_back(name, arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      // The next word is taken as it stands, even when it begins with a dash; ++i keeps the loop
      // from reading it again.
      parsed.options.emplace_back(name, args[++i]);
    } else {
      parsed.error = "option \"--" + name + "\" needs a value";
      return parsed;
    }
  }
  if (parsed.positional.size() < minPositional)
    parsed.error = "missing argument";
  else if (parsed.positional.size() > maxPositional)
    parsed.error = "too many arguments (\"" + parsed.positional[maxPositional] + "\" is one too many)";
  return parsed;
}

std::optional<long> ParseIntegerOption(std::string_view text, long low, long high) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so ptr must have reached the end:
  // "12x" is refused, and so is "+5".
  if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace kvtool
