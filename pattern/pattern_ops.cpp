#include "pattern/pattern_ops.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "document/undo_history.h"

namespace kv {

namespace {

constexpr int kMessageTooManyPatterns = 17;
constexpr int kMessageLowResources = 22;

// The current index, or -1 when it names no slot of the store at all.
int CurrentIndex(const Document& doc) {
  const int current = doc.currentPattern.load(std::memory_order_relaxed);
  return current >= 0 && current < kMaxPatterns ? current : -1;
}

bool IsLine(int line) {
  return line >= 0 && line < kLines;
}

void CopyPatternBytes(PatternStore& store, int from, int to) {
  const std::size_t source = PatternStore::Offset(from, 0, 0);
  const std::size_t target = PatternStore::Offset(to, 0, 0);
  for (std::size_t i = 0; i < kPatternBytes; ++i) store.SetByteAt(target + i, store.ByteAt(source + i));
}

// Drops the song entries of pattern `number` and renumbers those of the patterns above it, up to
// `count`; zeros keep their order, so the song's end stays where its run ends.
bool RemoveFromSong(Document& doc, int number, int count) {
  std::array<std::uint8_t, kSongEntries> song{};
  std::size_t kept = 0;
  for (const std::uint8_t entry : doc.songVector) {
    if (entry == number) continue;
    song[kept++] = entry > number && entry <= count ? static_cast<std::uint8_t>(entry - 1) : entry;
  }
  if (song == doc.songVector) return false;
  doc.songVector = song;
  return true;
}

}  // namespace

std::optional<int> ReadFieldNumber(std::string_view text, int maxChars) {
  text = text.substr(0, static_cast<std::size_t>(std::max(maxChars, 0)));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int NewPatternRefusal(const Document& doc, int freeResourcesPercent) {
  if (doc.patternCount >= kMaxPatterns) return kMessageTooManyPatterns;
  if (freeResourcesPercent < kMinFreeResourcesPercent) return kMessageLowResources;
  return 0;
}

int CloneRefusal(const Document& doc) {
  return doc.patternCount >= kMaxPatterns ? kMessageTooManyPatterns : 0;
}

std::optional<int> AddNewPattern(Document& doc) {
  if (doc.patternCount < 0 || doc.patternCount >= kMaxPatterns) return std::nullopt;
  DocumentEdit edit(doc, "New Pattern", kPartCounters);
  // The new pattern is the first unused slot; the next number follows the count, as it always
  // does after a command, so the two can never drift apart here.
  const int index = doc.patternCount;
  doc.patternCount = index + 1;
  doc.nextPatternNumber = doc.patternCount + 1;
  doc.currentPattern.store(static_cast<std::int16_t>(index), std::memory_order_relaxed);
  return index;
}

int CloneDialogStartNumber(const Document& doc) {
  return doc.currentPattern.load(std::memory_order_relaxed) + 1;
}

std::optional<int> ReadCloneSource(const Document& doc, std::string_view fieldText) {
  const auto number = ReadFieldNumber(fieldText);
  if (!number || *number < 1 || *number > doc.patternCount) return std::nullopt;
  return number;
}

bool CloneIntoFreeSlot(Document& doc, int sourceNumber) {
  const int slot = doc.patternCount;
  if (slot < 0 || slot >= kMaxPatterns) return false;
  if (sourceNumber < 1 || sourceNumber > doc.patternCount) return false;
  DocumentEdit edit(doc, "Clone Pattern", kPartStore | kPartTitles);
  CopyPatternBytes(doc.store, sourceNumber - 1, slot);
  doc.SetTitle(slot, std::string(kCloneTitlePrefix) + std::to_string(sourceNumber));
  doc.modified = true;
  return true;
}

void BlankCurrentPattern(Document& doc) {
  const int current = CurrentIndex(doc);
  if (current < 0) return;
  DocumentEdit edit(doc, "Blank Pattern", kPartStore);
  doc.store.ClearPattern(current);
  doc.modified = true;
}

std::string DeleteQuestion(const Document& doc) {
  const int current = CurrentIndex(doc);
  const std::string title = current < 0 ? std::string() : doc.Title(current);
  return "Deleting Pattern <" + title + ">. Are you sure?";
}

std::optional<PatternDeletion> DeleteCurrentPattern(Document& doc, bool hadWindow) {
  const int current = CurrentIndex(doc);
  const int count = doc.patternCount;
  if (current < 0 || current >= count || count > kMaxPatterns) return std::nullopt;
  DocumentEdit edit(doc, "Delete Pattern", kPartStore | kPartTitles | kPartSong | kPartCounters);

  for (int b = current; b + 1 < count; ++b) {
    CopyPatternBytes(doc.store, b + 1, b);
    doc.patternNames[b] = doc.patternNames[b + 1];
  }
  // The slot at the top is free now, whichever pattern went: keep it empty for the next clone.
  doc.store.ClearPattern(count - 1);
  doc.SetTitle(count - 1, kUntitled);

  // Left on their old numbers, the song's entries above the deleted pattern would play the pattern
  // after the one they named, and the last number would name an empty slot.
  const bool songChanged = RemoveFromSong(doc, current + 1, count);

  doc.patternCount = count - 1;
  doc.nextPatternNumber = doc.patternCount + 1;
  if (hadWindow && doc.openPatternWindows > 0) --doc.openPatternWindows;
  doc.modified = true;
  return PatternDeletion{current, count, songChanged};
}

GridClickAction ServeGridClick(Document& doc, PendingClickOps& pending, int line, int step) {
  if (pending.clearBeat) {
    pending.clearBeat = false;
    ClearBeatAt(doc, step);
    return GridClickAction::ClearBeat;
  }
  if (pending.clearLine) {
    pending.clearLine = false;
    ClearLineAt(doc, line);
    return GridClickAction::ClearLine;
  }
  if (pending.autoFill) {
    pending.autoFill = false;
    return GridClickAction::AutoFill;
  }
  return GridClickAction::ToggleHit;
}

bool ClearBeatAt(Document& doc, int step) {
  const int current = CurrentIndex(doc);
  if (current < 0 || step < 0 || step >= kMaxSteps) return false;
  DocumentEdit edit(doc, "Clear beat", kPartStore);
  for (int line = 0; line < kLines; ++line) doc.store.Set(current, line, step, 0);
  doc.modified = true;
  return true;
}

bool ClearLineAt(Document& doc, int line) {
  const int current = CurrentIndex(doc);
  if (current < 0 || !IsLine(line)) return false;
  DocumentEdit edit(doc, "Clear a line", kPartStore);
  for (int step = 0; step < kMaxSteps; ++step) doc.store.Set(current, line, step, 0);
  doc.modified = true;
  return true;
}

bool CopyLine(Document& doc, int from, int to) {
  const int current = CurrentIndex(doc);
  if (current < 0 || !IsLine(from) || !IsLine(to)) return false;
  DocumentEdit edit(doc, "Copy a line", kPartStore);
  for (int step = 0; step < kMaxSteps; ++step) doc.store.Set(current, to, step, doc.store.Get(current, from, step));
  doc.modified = true;
  return true;
}

bool MoveLine(Document& doc, int from, int to) {
  DocumentEdit edit(doc, "Move a line", kPartStore);
  if (!CopyLine(doc, from, to)) return false;
  // Onto itself the copy already left the line as it was; clearing would lose it.
  if (from == to) return true;
  const int current = CurrentIndex(doc);
  for (int step = 0; step < kMaxSteps; ++step) doc.store.Set(current, from, step, 0);
  return true;
}

}  // namespace kv
