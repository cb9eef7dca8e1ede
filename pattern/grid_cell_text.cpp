/*
 * Builds the spoken text of a grid cell from small pieces, turning indexes counted from 0 into
 * numbers counted from 1.
 */
#include "pattern/grid_cell_text.h"

namespace kv {

std::string LineDescription(const DrumKit& kit, int line) {
  return kit.Name(line) + " " + std::to_string(kit.Key(line));
}

std::string StepDescription(int step, int divisionsPerBeat) {
  // Avoids dividing by zero: with 0 divisions each step counts as its own beat, so step 3 reads
  // "beat 4 division 1".
  const int d = divisionsPerBeat > 0 ? divisionsPerBeat : 1;
  return "beat " + std::to_string(step / d + 1) + " division " + std::to_string(step % d + 1);
}

std::string LoudnessDescription(std::uint8_t loudness) {
  return loudness == 0 ? std::string("no hit") : "loudness " + std::to_string(loudness);
}

std::string CellDescription(const Document& doc, int pattern, int line, int step) {
  return "Pattern #" + std::to_string(pattern + 1) + ", " + LineDescription(doc.kit, line) + ", " +
         StepDescription(step, doc.divisionsPerBeat) + ", " + LoudnessDescription(doc.store.Get(pattern, line, step));
}

}  // namespace kv
