// What a screen reader says about the pattern grid: a line by its instrument and key, a step by its
// beat and division, a cell by all of these with its loudness. Plain text, no window.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"

namespace kv {

// "Kick 36": the instrument name and MIDI key of kit entry `line`, as the name column shows them.
std::string LineDescription(const DrumKit& kit, int line);
// "beat 2 division 3" for step 10 at 8 divisions per beat (both counted from 1).
std::string StepDescription(int step, int divisionsPerBeat);
// "loudness 127", or "no hit" for 0.
std::string LoudnessDescription(std::uint8_t loudness);
// "Pattern #4, Kick 36, beat 2 division 3, loudness 127": the cell (line, step) of pattern index
// `pattern` in the document as it stands.
std::string CellDescription(const Document& doc, int pattern, int line, int step);

}  // namespace kv
