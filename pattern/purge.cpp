#include "pattern/purge.h"

#include <algorithm>
#include <array>

#include "document/undo_history.h"

namespace kv {

int PurgePatterns(Document& doc) {
  DocumentEdit edit(doc, "Purge", kPartStore | kPartTitles | kPartSong | kPartCounters);
  const int count = std::clamp(doc.patternCount, 0, kMaxPatterns);

  // Renumbering the song instead of leaving its entries on the old numbers: otherwise every song
  // entry above a removed pattern would play the pattern after the one it named.
  std::array<bool, kMaxPatterns> inSong{};
  for (const std::uint8_t entry : doc.songVector)
    if (entry >= 1 && entry <= count) inSong[entry - 1u] = true;

  std::array<int, kMaxPatterns> newIndex{};
  newIndex.fill(-1);
  int kept = 0;
  for (int p = 0; p < count; ++p) {
    if (!doc.store.PatternHasHits(p) && !inSong[static_cast<std::size_t>(p)]) continue;
    newIndex[static_cast<std::size_t>(p)] = kept;
    if (kept != p) {
      const std::size_t from = PatternStore::Offset(p, 0, 0);
      const std::size_t to = PatternStore::Offset(kept, 0, 0);
      for (std::size_t i = 0; i < kPatternBytes; ++i) doc.store.SetByteAt(to + i, doc.store.ByteAt(from + i));
      doc.patternNames[static_cast<std::size_t>(kept)] = doc.patternNames[static_cast<std::size_t>(p)];
    }
    ++kept;
  }
  for (int p = kept; p < count; ++p) {
    doc.store.ClearPattern(p);
    doc.SetTitle(p, kUntitled);
  }
  for (std::uint8_t& entry : doc.songVector)
    if (entry >= 1 && entry <= count) entry = static_cast<std::uint8_t>(newIndex[entry - 1u] + 1);

  doc.patternCount = kept;
  doc.nextPatternNumber = kept + 1;
  doc.currentPattern.store(0, std::memory_order_relaxed);
  doc.modified = true;
  return kept;
}

}  // namespace kv
