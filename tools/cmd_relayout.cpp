// kvtool relayout FILE.kvp OUT.kvp --div D --beats B: every pattern in use re-laid from the file's
// grid onto D divisions per beat and B beats per measure, as the Div/Beat dialog's OK does.
#include <string>

#include "pattern/relayout.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Checks the requested grid against the program's own choices, opens the project, has
// RelayoutPatterns change the document in place and saves it under the second name. Both grid
// values are settled before the input is opened, so a bad option costs no file access. Hits are
// counted on either side of the change, since the relayout call itself reports just success or
// failure here.
constexpr KnownOption kOptions[] = {{"div", true}, {"beats", true}};

// Joins the choices with a comma before each one but the first, told by the text still being
// empty: 3 and 4 give "3, 4".
std::string ChoicesText(std::span<const int> choices) {
  std::string text;
  for (const int c : choices) text += (text.empty() ? "" : ", ") + std::to_string(c);
  return text;
}

// Counts the non-zero cells of the patterns below patternCount, over every line and the full
// kMaxSteps whatever the grid, so hits beyond the grid's last step count too.
int HitsInUse(const kv::Document& doc) {
  int hits = 0;
  for (int p = 0; p < doc.patternCount; ++p)
    for (int line = 0; line < kv::kLines; ++line)
      for (int step = 0; step < kv::kMaxSteps; ++step)
        if (doc.store.Get(p, line, step) != 0) ++hits;
  return hits;
}

int RunRelayout(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, kOptions, 2, 2);
  if (!parsed.ok()) return UsageError("relayout", parsed.error);
  const auto divText = parsed.Value("div");
  const auto beatsText = parsed.Value("beats");
  if (!divText) return UsageError("relayout", "option \"--div\" is required");
  if (!beatsText) return UsageError("relayout", "option \"--beats\" is required");

  // The range is wider than the valid choices on purpose of the second test: 9 parses, then
  // IsDivisionsChoice refuses it and the message lists what is accepted. The empty result has to
  // be tested first, because the choice test dereferences it.
  const auto divisions = ParseIntegerOption(*divText, 0, 1000);
  if (!divisions || !kv::IsDivisionsChoice(static_cast<int>(*divisions)))
    return InputError("--div \"" + *divText + "\": divisions per beat must be one of " +
                      ChoicesText(kv::kDivisionChoices));
  const auto beats = ParseIntegerOption(*beatsText, 0, 1000);
  if (!beats || !kv::IsBeatsChoice(static_cast<int>(*beats)))
    return InputError("--beats \"" + *beatsText + "\": beats per measure must be one of " +
                      ChoicesText(kv::kBeatChoices));

  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];
  auto doc = NewStartupDocument();
  if (const int code = OpenProjectForTool(in, *doc); code != kExitOk) return code;

  // This stands before the relayout so that the message quotes the grid read from the file. A
  // product of zero or less is reported but does not stop the command.
  if (doc->StepsPerPattern() <= 0)
    Warn(in + ": the file's grid (" + std::to_string(doc->divisionsPerBeat) + " x " +
         std::to_string(doc->beatsPerMeasure) + ") has no steps; the hits keep their steps");
  // Has to be taken before RelayoutPatterns, which works on this same document. With 40 hits
  // before and 37 after, the warning below reports 3.
  const int before = HitsInUse(*doc);
  if (!kv::RelayoutPatterns(*doc, static_cast<int>(*divisions), static_cast<int>(*beats)))
    return InputError("the grid " + *divText + " x " + *beatsText + " cannot be used");
  // Merging onto a coarser grid and moving past the last step lose hits, as the dialog does; a
  // batch user should hear of it.
  if (const int lost = before - HitsInUse(*doc); lost > 0)
    Warn(std::to_string(lost) + " hit(s) fell on a step already taken or past step 63 and were dropped");
  // Dropped hits do not change the exit code; the result is saved and the save's own code is
  // returned.
  return SaveProjectForTool(out, *doc);
}

}  // namespace

// The accepted values are written out in this help text, while the error messages build theirs
// from kDivisionChoices and kBeatChoices. A change to those tables needs a change here too.
KVTOOL_COMMAND("relayout", "FILE.kvp OUT.kvp --div D --beats B",
               "Lays every pattern in use of FILE.kvp out again on a new grid, as the Div/Beat dialog's OK\n"
               "does, and writes OUT.kvp. Hits that fall on a step already taken or past step 63 are\n"
               "dropped, and a warning says how many.\n"
               "\n"
               "  --div D    divisions per beat: 2, 3, 4, 5, 6, 7, 8, 12 or 16 (required)\n"
               "  --beats B  beats per measure: 3 or 4 (required)\n",
               RunRelayout);

}  // namespace kvtool
