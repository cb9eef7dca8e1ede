// The auto generator: random hits at empty steps of one line of the current pattern, at the
// density ("Feel (%)") and loudness chosen in "AUTOFILLEDIT". Hits already on the line are never
// changed. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "document/document.h"

namespace kv {

// Draws of 0 to 32767, the range the generator's step formula is built on.
class AutoFillRandom {
 public:
  explicit AutoFillRandom(std::uint32_t seed) { Seed(seed); }
  void Seed(std::uint32_t seed);
  int Next();

 private:
  std::uint32_t state_ = 1;
};

// The program's generator, seeded from the clock on first use and never again, so two fills in
// the same second still differ. Tests seed their own AutoFillRandom instead.
AutoFillRandom& SharedAutoFillRandom();

// The loudness of the dialog's radio buttons 130, 160, 190 and 127, and back; nullopt for any
// other id or loudness.
std::optional<std::uint8_t> LoudnessForRadio(int controlId);
std::optional<int> RadioForLoudness(int loudness);

// Hits a feel of `feelPercent` asks for on a measure of `steps` steps (F x S / 100, truncated;
// never below 0).
int AutoFillHitsAsked(int feelPercent, int steps);

// Places min(asked, empty steps) hits of `loudness` on `line` of the current pattern, each at an
// empty step among the first DivisionsPerBeat x BeatsPerMeasure drawn uniformly from those still
// empty. A feel asking for more hits than the line has empty steps fills the line and stops.
// Answers the number of hits placed; nothing changes for a line outside 0 to 24 or a loudness
// outside 1 to 127.
int AutoFillLine(Document& doc, int line, int feelPercent, std::uint8_t loudness, AutoFillRandom& random);

// The whole OK of "AUTOFILLEDIT": the feel is read from its field (at most 3 characters; empty or
// not a number means 0), the loudness from the checked radio button.
int AutoFillFromDialog(Document& doc, int line, std::string_view feelText, int checkedRadioId, AutoFillRandom& random);

}  // namespace kv
