/*
 * Turns --pattern, --song and --start into a PlaySelection, refusing contradictory options before
 * looking at their values. A failure prints its message and sets exitCode; on success exitCode is
 * left untouched, so the returned optional is what tells the two apart.
 */
#include "tools/kvtool_engine.h"

#include "tools/kvtool_command.h"

namespace kvtool {

std::optional<PlaySelection> ReadSelection(const char* command, const ParsedArgs& parsed, const kv::Document& doc,
                                           int& exitCode) {
  PlaySelection selection;
  if (parsed.Has("pattern") && parsed.Has("song")) {
    exitCode = UsageError(command, "give either --pattern or --song");
    return std::nullopt;
  }
  if (parsed.Has("start") && !parsed.Has("song")) {
    exitCode = UsageError(command, "--start goes with --song");
    return std::nullopt;
  }
  if (parsed.Has("song")) {
    selection.song = true;
    const int length = kv::SongLength(doc);
    if (length == 0) {
      exitCode = InputError("the song of this project is empty");
      return std::nullopt;
    }
    if (const auto text = parsed.Value("start")) {
      // The value is checked twice because the exit codes differ: text that is no number in the
      // fixed range is a usage error, while a number past this song's end is bad input. In a song
      // of 10 positions, 12 passes here and is refused below.
      const auto start = ParseIntegerOption(*text, 0, kv::kSongEntries - 1);
      if (!start) {
        exitCode = UsageError(command, "--start takes a song position from 0 to 299");
        return std::nullopt;
      }
      if (*start >= length) {
        exitCode = InputError("the song has " + std::to_string(length) + " positions; position " +
                              std::to_string(*start) + " is past its end");
        return std::nullopt;
      }
      selection.songStart = static_cast<int>(*start);
    }
    return selection;
  }
  if (const auto text = parsed.Value("pattern")) {
    const auto number = ParseIntegerOption(*text, 1, kv::kMaxPatterns);
    if (!number) {
      exitCode = UsageError(command, "--pattern takes a pattern number from 1 to 100");
      return std::nullopt;
    }
    // Patterns count from 1 on the command line and from 0 here: --pattern 1 gives index 0, the
    // same as no option.
    selection.patternIndex = static_cast<int>(*number) - 1;
  }
  return selection;
}

}  // namespace kvtool
