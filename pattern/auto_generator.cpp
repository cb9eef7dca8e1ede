/*
 * Scatters hits of one loudness over the empty steps of a pattern line, leaving filled steps
 * alone. The dialog's text and radio id become a percentage and a loudness, the percentage becomes
 * a number of hits, and AutoFillLine draws that many different steps. The caller supplies the
 * generator, so the same seed on the same document gives the same hits.
 */
#include "pattern/auto_generator.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "document/undo_history.h"
#include "pattern/pattern_ops.h"

namespace kv {

namespace {

struct LoudnessRadio {
  int controlId;
  std::uint8_t loudness;
};
constexpr std::array<LoudnessRadio, 4> kLoudnessRadios{{{130, 30}, {160, 60}, {190, 90}, {127, 127}}};

}  // namespace

void AutoFillRandom::Seed(std::uint32_t seed) {
  state_ = seed;
}

int AutoFillRandom::Next() {
  // The classic C library generator: 15 bits of a 32-bit linear congruence.
  state_ = state_ * 1103515245u + 12345u;
  return static_cast<int>((state_ >> 16) & 0x7FFF);
}

AutoFillRandom& SharedAutoFillRandom() {
  // Seeded from the clock once, on the first call; later calls continue the same sequence.
  static AutoFillRandom random(static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()));
  return random;
}

std::optional<std::uint8_t> LoudnessForRadio(int controlId) {
  for (const auto& radio : kLoudnessRadios)
    if (radio.controlId == controlId) return radio.loudness;
  return std::nullopt;
}

std::optional<int> RadioForLoudness(int loudness) {
  for (const auto& radio : kLoudnessRadios)
    if (radio.loudness == loudness) return radio.controlId;
  return std::nullopt;
}

int AutoFillHitsAsked(int feelPercent, int steps) {
  // Multiplied in 64 bits to avoid overflow, then rounded down: 30 percent of 16 steps is 480 /
  // 100 = 4 hits.
  const long long asked = static_cast<long long>(feelPercent) * steps / 100;
  return static_cast<int>(std::clamp<long long>(asked, 0, kMaxSteps * 100));
}

int AutoFillLine(Document& doc, int line, int feelPercent, std::uint8_t loudness, AutoFillRandom& random) {
  const int pattern = doc.currentPattern.load(std::memory_order_relaxed);
  if (pattern < 0 || pattern >= kMaxPatterns || line < 0 || line >= kLines) return 0;
  // Zero marks an empty step in the store, so it cannot serve as a loudness.
  if (loudness < 1 || loudness > 127) return 0;
  DocumentEdit edit(doc, "Auto Generator", kPartStore);
  const int steps = std::clamp(doc.StepsPerPattern(), 0, kMaxSteps);

  std::array<int, kMaxSteps> empty{};
  int emptyCount = 0;
  for (int step = 0; step < steps; ++step)
    if (doc.store.Get(pattern, line, step) == 0) empty[emptyCount++] = step;

  // Drawing among the steps still empty, rather than redrawing on a filled step a bounded number
  // of times, makes every asked hit land while room is left and ends at once when the line is full.
  const int hits = std::min(AutoFillHitsAsked(feelPercent, steps), emptyCount);
  for (int placed = 0; placed < hits; ++placed) {
    // Scales 0 to 32767 onto the list: with 12 empty steps, a draw of 16384 picks index 6 and the
    // largest draw picks 11, never 12.
    const int pick = static_cast<int>(static_cast<long long>(emptyCount) * random.Next() / 32768);
    doc.store.Set(pattern, line, empty[pick], loudness);
    // The last entry replaces the used one and the list shrinks, so no step is drawn twice.
    empty[pick] = empty[--emptyCount];
  }
  if (hits > 0) doc.modified = true;
  return hits;
}

int AutoFillFromDialog(Document& doc, int line, std::string_view feelText, int checkedRadioId, AutoFillRandom& random) {
  const auto loudness = LoudnessForRadio(checkedRadioId);
  if (!loudness) return 0;
  // Text that yields no number counts as 0 percent, which places nothing.
  return AutoFillLine(doc, line, ReadFieldNumber(feelText).value_or(0), *loudness, random);
}

}  // namespace kv
