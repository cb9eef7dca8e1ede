// Argument parsing shared by the kvtool subcommands: positional arguments and long options
// ("--name VALUE", "--name=VALUE", "--flag"); "--" ends the options.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvtool {

struct KnownOption {
  std::string_view name;  // without the leading "--"
  bool takesValue = false;
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // in command-line order; flags hold ""
  std::string error;                                         // empty when the arguments are usable

  bool ok() const { return error.empty(); }
  bool Has(std::string_view name) const;
  // The value of the last occurrence of an option.
  std::optional<std::string> Value(std::string_view name) const;
};

// Parses `args` against the known options and checks the number of positional arguments. On a
// problem `error` says what is wrong (unknown option, missing value, too few or too many arguments),
// ready for UsageError.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const KnownOption> options, std::size_t minPositional,
                     std::size_t maxPositional);

// An option value as a whole decimal number in [low, high]; nullopt otherwise.
std::optional<long> ParseIntegerOption(std::string_view text, long low, long high);

}  // namespace kvtool
