/*
 * Changes the document's timing: divisions and beats, tempo, and time base. Values are checked
 * before anything is stored, so a refused one leaves the document as it was. New divisions or
 * beats also move the hits of the patterns in use, so that each keeps its place as a fraction of
 * the measure.
 */
#include "pattern/relayout.h"

#include <algorithm>

#include "document/undo_history.h"
#include "pattern/pattern_ops.h"

namespace kv {

bool IsDivisionsChoice(int divisions) {
  return std::find(kDivisionChoices.begin(), kDivisionChoices.end(), divisions) != kDivisionChoices.end();
}

bool IsBeatsChoice(int beats) {
  return std::find(kBeatChoices.begin(), kBeatChoices.end(), beats) != kBeatChoices.end();
}

std::array<std::uint8_t, kMaxSteps> RelayoutLine(const std::array<std::uint8_t, kMaxSteps>& line, int oldSteps,
                                                 int newSteps) {
  // A grid without steps (settings from a damaged file) has no place in time to keep.
  if (oldSteps <= 0) return line;
  std::array<std::uint8_t, kMaxSteps> result{};
  // Steps past the old grid are moved too: they are part of the line and may come into view.
  for (int k = 0; k < kMaxSteps; ++k) {
    // Skipped so that an empty step cannot wipe out a hit already moved to the same target.
    if (line[k] == 0) continue;
    // Rounds down to a whole step: from 16 to 12 steps, step 4 goes to 4 * 12 / 16 = 3 and step 6
    // to 72 / 16 = 4.
    const int target = k * newSteps / oldSteps;
    // In a coarser grid two hits can share a target and the later one wins: from 16 to 12 steps, 0
    // and 1 both go to 0. In a finer one, hits pushed past the end are dropped: from 16 to 32,
    // step 32 would go to 64.
    if (target >= 0 && target < kMaxSteps) result[target] = line[k];
  }
  return result;
}

bool RelayoutPatterns(Document& doc, int divisions, int beats) {
  if (!IsDivisionsChoice(divisions) || !IsBeatsChoice(beats)) return false;
  DocumentEdit edit(doc, "Div/Beat", kPartStore | kPartTiming);
  // Must be read before the timing fields change below, since the hits still lie on the old grid.
  const int oldSteps = doc.StepsPerPattern();
  const int newSteps = divisions * beats;
  const int patterns = std::clamp(doc.patternCount, 0, kMaxPatterns);
  for (int pattern = 0; pattern < patterns; ++pattern) {
    for (int line = 0; line < kLines; ++line) {
      std::array<std::uint8_t, kMaxSteps> bytes{};
      for (int step = 0; step < kMaxSteps; ++step) bytes[step] = doc.store.Get(pattern, line, step);
      const auto moved = RelayoutLine(bytes, oldSteps, newSteps);
      for (int step = 0; step < kMaxSteps; ++step) doc.store.Set(pattern, line, step, moved[step]);
    }
  }
  doc.divisionsPerBeat = static_cast<std::int16_t>(divisions);
  doc.beatsPerMeasure = static_cast<std::int16_t>(beats);
  doc.modified = true;
  return true;
}

bool IsValidTempo(int tempo) {
  return tempo >= kMinTempo && tempo <= kMaxTempo;
}

int ApplyTypedTempo(Document& doc, std::string_view fieldText) {
  // Text without a readable number counts as 0 and meets the same range check.
  const int tempo = ReadFieldNumber(fieldText).value_or(0);
  if (!IsValidTempo(tempo)) return kMessageBadTempo;
  doc.tempo = static_cast<std::int16_t>(tempo);
  return 0;
}

int TempoAfterScroll(int tempo, TempoScroll code, int thumbPosition) {
  switch (code) {
    case TempoScroll::LineLeft:
      // An arrow step is bounded only on the side it moves towards; a thumb position is clamped on
      // both.
      return std::max(tempo - 1, kMinTempo);
    case TempoScroll::LineRight:
      return std::min(tempo + 1, kMaxTempo);
    case TempoScroll::ThumbPosition:
    case TempoScroll::ThumbTrack:
      return std::clamp(thumbPosition, kMinTempo, kMaxTempo);
    default:
      return tempo;
  }
}

std::optional<std::int16_t> TimeBaseForRow(int row) {
  if (row < 0 || row >= static_cast<int>(kTimeBaseChoices.size())) return std::nullopt;
  return static_cast<std::int16_t>(kTimeBaseChoices[static_cast<std::size_t>(row)]);
}

std::string TimeBaseCaption(int ticksPerBeat) {
  return "Current Time Base: " + std::to_string(ticksPerBeat);
}

bool ApplyTimeBaseRow(Document& doc, int row) {
  const auto ticks = TimeBaseForRow(row);
  if (!ticks) return false;
  doc.ticksPerBeat = *ticks;
  return true;
}

}  // namespace kv
