// Recording into the current pattern: each Note On the engine reports, stamped with the step that
// was sounding, becomes a hit with the played velocity. UI thread only: the engine's input thread
// posts WMU_RECORD_NOTE and the frame calls these in arrival order.
#pragma once

#include <cstdint>

#include "document/document.h"

namespace kv {

inline constexpr int kMessageUnknownKey = 100;

struct RecordedHit {
  bool written = false;  // the caller paints (pattern, line, step) at once if that pattern has a window
  int pattern = 0;
  int line = 0;
  int step = 0;
  std::uint8_t velocity = 0;
};

// Writes `velocity` at `step` of `line` of the current pattern, replacing what was there. A line
// outside 0 to 24 (no line plays the key) sets UnknownKeyPlayed and writes nothing; a velocity of
// 0 (a release) or outside 1 to 127, or a step outside 0 to 63, writes nothing. Modified is not
// touched: the record command has set it.
RecordedHit RecordHit(Document& doc, int line, int step, int velocity);

// WMU_RECORD_NOTE: the key turned into its line through the KeyMap (no line outside 35 to 97).
RecordedHit RecordNote(Document& doc, int key, int step, int velocity);

// When the playback stops: true once if an unknown key was played since the last report (the
// caller shows message 100), clearing the flag.
bool TakeUnknownKeyReport(Document& doc);

}  // namespace kv
