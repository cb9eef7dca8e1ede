/*
 * Toggles one hit or changes one title, opening a DocumentEdit before the change but after the
 * range checks, so a call refused for its indexes touches nothing.
 */
#include "pattern/pattern_edits.h"

#include "document/undo_history.h"

namespace kv {

std::uint8_t ToggleHitAt(Document& doc, int pattern, int line, int step, std::uint8_t loudness) {
  if (pattern < 0 || pattern >= kMaxPatterns || line < 0 || line >= kLines || step < 0 || step >= kMaxSteps) return 0;
  DocumentEdit edit(doc, "Hit", kPartStore);
  // A `loudness` of 0 leaves an empty cell empty.
  const std::uint8_t now = doc.store.Get(pattern, line, step) ? 0 : loudness;
  doc.store.Set(pattern, line, step, now);
  doc.modified = true;
  return now;
}

void RetitlePattern(Document& doc, int pattern, std::string_view title) {
  if (pattern < 0 || pattern >= kMaxPatterns) return;
  DocumentEdit edit(doc, "Title", kPartTitles);
  doc.SetTitle(pattern, title);
  doc.modified = true;
}

}  // namespace kv
