/*
 * Turns a played key into a hit in the store. RecordNote finds the key's line for RecordHit, which
 * raises a flag when there is none; TakeUnknownKeyReport hands that flag out once.
 */
#include "pattern/record_hit.h"

#include "document/undo_history.h"

namespace kv {

RecordedHit RecordHit(Document& doc, int line, int step, int velocity) {
  RecordedHit hit;
  if (line < 0 || line >= kLines) {
    doc.unknownKeyPlayed = true;
    return hit;
  }
  if (velocity < 1 || velocity > 127 || step < 0 || step >= kMaxSteps) return hit;
  // Loaded once, so the store and the answer name the same pattern even if the current one changes
  // meanwhile. Notes refused up to here open no Undo edit.
  const int pattern = doc.currentPattern.load(std::memory_order_relaxed);
  if (pattern < 0 || pattern >= kMaxPatterns) return hit;
  hit.velocity = static_cast<std::uint8_t>(velocity);
  // The notes of one take are one step of Undo.
  DocumentEdit edit(doc, "Record", kPartStore, true);
  doc.store.Set(pattern, line, step, hit.velocity);
  hit.written = true;
  hit.pattern = pattern;
  hit.line = line;
  hit.step = step;
  return hit;
}

RecordedHit RecordNote(Document& doc, int key, int step, int velocity) {
  return RecordHit(doc, doc.LineForKey(key), step, velocity);
}

bool TakeUnknownKeyReport(Document& doc) {
  const bool report = doc.unknownKeyPlayed;
  doc.unknownKeyPlayed = false;
  return report;
}

}  // namespace kv
