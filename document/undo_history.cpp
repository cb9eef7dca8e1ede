/*
 * Records document edits as steps by comparing the state at the start of the outermost edit with
 * the state at its end, and moves the document back and forth along those steps. Begin copies the
 * named parts into a snapshot, End reduces the snapshot to what differs and appends a step or
 * merges it into the last one, and Trim keeps the limits. position_ divides done steps from undone
 * ones, and saved_ is a position on the same scale, so every removal of steps has to adjust both.
 * Begin and End must come in pairs, which DocumentEdit ensures by its lifetime.
 */
#include "document/undo_history.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {

namespace {

// One changed byte of the store. Holding both values lets the same list serve Undo and Redo.
struct ByteChange {
  std::uint32_t offset;
  std::uint8_t before;
  std::uint8_t after;
};

// Every part but the store, whole: a few kilobytes.
struct SmallParts {
  std::array<std::array<char, kTitleBytes>, kMaxPatterns> titles{};
  std::array<std::uint8_t, kSongEntries> song{};
  std::array<std::uint8_t, kKitBytes> kit{};
  std::array<char, kKitNameBytes> kitName{};
  std::array<std::uint8_t, kLastMappedKey - kFirstMappedKey + 1> keyMap{};
  std::int16_t divisions = 0, beats = 0, tempo = 0;
  int patternCount = 0, nextPatternNumber = 0;
  std::int16_t current = 0;
};

// The store's bytes, read straight: only this thread (the UI thread) ever writes them, so reading
// them alongside the engine's readers is no race, and a whole-store copy stays cheap.
const std::uint8_t* StoreBytes(const Document& doc) {
  return const_cast<PatternStore&>(doc.store).Data();
}
static_assert(kStoreBytes % 64 == 0, "the store compares in blocks of 64 bytes");

// Copies only the parts named; the other fields of `s` keep what they held. Begin relies on this
// when a nested edit adds parts to a snapshot already partly filled.
void TakeSmall(const Document& doc, unsigned parts, SmallParts& s) {
  if (parts & kPartTitles) s.titles = doc.patternNames;
  if (parts & kPartSong) s.song = doc.songVector;
  if (parts & kPartKit) {
    s.kit = doc.kit.Encode();
    s.kitName = doc.kitName;
    s.keyMap = doc.keyMap;
  }
  if (parts & kPartTiming) {
    s.divisions = doc.divisionsPerBeat;
    s.beats = doc.beatsPerMeasure;
  }
  if (parts & kPartTempo) s.tempo = doc.tempo;
  if (parts & kPartCounters) {
    s.patternCount = doc.patternCount;
    s.nextPatternNumber = doc.nextPatternNumber;
    s.current = doc.currentPattern.load(std::memory_order_relaxed);
  }
}

// The parts among `parts` (store excluded) in which a and b differ.
unsigned SmallDifferences(const SmallParts& a, const SmallParts& b, unsigned parts) {
  unsigned differ = 0;
  if ((parts & kPartTitles) && a.titles != b.titles) differ |= kPartTitles;
  if ((parts & kPartSong) && a.song != b.song) differ |= kPartSong;
  if ((parts & kPartKit) && (a.kit != b.kit || a.kitName != b.kitName || a.keyMap != b.keyMap)) differ |= kPartKit;
  if ((parts & kPartTiming) && (a.divisions != b.divisions || a.beats != b.beats)) differ |= kPartTiming;
  if ((parts & kPartTempo) && a.tempo != b.tempo) differ |= kPartTempo;
  if ((parts & kPartCounters) &&
      (a.patternCount != b.patternCount || a.nextPatternNumber != b.nextPatternNumber || a.current != b.current))
    differ |= kPartCounters;
  return differ;
}

void CopySmall(const SmallParts& from, unsigned parts, SmallParts& to) {
  if (parts & kPartTitles) to.titles = from.titles;
  if (parts & kPartSong) to.song = from.song;
  if (parts & kPartKit) {
    to.kit = from.kit;
    to.kitName = from.kitName;
    to.keyMap = from.keyMap;
  }
  if (parts & kPartTiming) {
    to.divisions = from.divisions;
    to.beats = from.beats;
  }
  if (parts & kPartTempo) to.tempo = from.tempo;
  if (parts & kPartCounters) {
    to.patternCount = from.patternCount;
    to.nextPatternNumber = from.nextPatternNumber;
    to.current = from.current;
  }
}

void ApplySmall(Document& doc, const SmallParts& s, unsigned parts) {
  if (parts & kPartTitles) doc.patternNames = s.titles;
  if (parts & kPartSong) doc.songVector = s.song;
  if (parts & kPartKit) {
    // Key by key through the kit's atomic accessors: a playback may be reading them.
    doc.kit.DecodePrefix(s.kit.data(), s.kit.size());
    doc.kitName = s.kitName;
    doc.keyMap = s.keyMap;
  }
  if (parts & kPartTiming) {
    doc.divisionsPerBeat = s.divisions;
    doc.beatsPerMeasure = s.beats;
  }
  if (parts & kPartTempo) doc.tempo = s.tempo;
  if (parts & kPartCounters) {
    doc.patternCount = s.patternCount;
    doc.nextPatternNumber = s.nextPatternNumber;
    doc.currentPattern.store(s.current, std::memory_order_relaxed);
  }
}

}  // namespace

// The document at the start of the outermost edit. `parts` tells which fields are filled; `store`
// stays empty until an edit names the store.
struct UndoHistory::Snapshot {
  std::string name;
  unsigned parts = 0;
  bool merge = false;
  std::vector<std::uint8_t> store;
  SmallParts small;
  PatternWindowSet windows;
};

struct UndoHistory::Step {
  std::string name;
  unsigned parts = 0;             // the parts the step changed
  std::vector<ByteChange> store;  // by offset, each offset once
  SmallParts before, after;       // meaningful for the changed small parts only
  PatternWindowSet windowsBefore, windowsAfter;
  // An estimate used for the byte limit; it must give the same result when a step is added and
  // when it is taken off, so bytes_ is adjusted around any change to a step.
  std::size_t Bytes() const { return sizeof(Step) + store.size() * sizeof(ByteChange); }
};

// At least one step is allowed, so a limit of 0 acts as 1.
UndoHistory::UndoHistory(std::size_t maxSteps, std::size_t maxBytes)
    : maxSteps_(std::max<std::size_t>(maxSteps, 1)), maxBytes_(maxBytes) {}

// Defined here because Step and Snapshot are incomplete types in the header, and the unique_ptr
// members need them complete to delete them.
UndoHistory::~UndoHistory() = default;

void UndoHistory::Begin(const Document& doc, std::string_view name, unsigned parts, bool merge) {
  // Only the outermost edit sets the name, the merge flag and the windows; those given by a nested
  // edit are ignored.
  if (depth_++ == 0) {
    open_ = std::make_unique<Snapshot>();
    open_->name = std::string(name);
    open_->merge = merge;
    if (windowProbe_) open_->windows = windowProbe_();
  }
  // An inner edit may touch parts the outer one did not name: they are as they were at the outer
  // beginning until now, since only the named parts are changed.
  const unsigned missing = parts & ~open_->parts;
  if (missing & kPartStore) {
    open_->store.resize(kStoreBytes);
    std::memcpy(open_->store.data(), StoreBytes(doc), kStoreBytes);
  }
  TakeSmall(doc, missing, open_->small);
  open_->parts |= missing;
}

void UndoHistory::End(const Document& doc) {
  // Nested ends just count down, and an End without a Begin does nothing.
  if (depth_ == 0 || --depth_ > 0) return;
  const std::unique_ptr<Snapshot> begun = std::move(open_);
  auto step = std::make_unique<Step>();
  step->name = begun->name;
  step->windowsBefore = begun->windows;
  if (windowProbe_) step->windowsAfter = windowProbe_();
  if (begun->parts & kPartStore) {
    const std::uint8_t* now = StoreBytes(doc);
    constexpr std::size_t kBlock = 64;
    for (std::size_t block = 0; block < kStoreBytes; block += kBlock) {
      // Most of the cost is saved here: equal blocks are passed over whole, and single bytes are
      // compared only in a block that differs. Offsets are collected in rising order, which the
      // merge below depends on.
      if (std::memcmp(now + block, begun->store.data() + block, kBlock) == 0) continue;
      for (std::size_t i = block; i < block + kBlock; ++i)
        if (now[i] != begun->store[i]) step->store.push_back({static_cast<std::uint32_t>(i), begun->store[i], now[i]});
    }
    if (!step->store.empty()) step->parts |= kPartStore;
  }
  SmallParts now;
  TakeSmall(doc, begun->parts & ~kPartStore, now);
  const unsigned small = SmallDifferences(begun->small, now, begun->parts & ~kPartStore);
  CopySmall(begun->small, small, step->before);
  CopySmall(now, small, step->after);
  step->parts |= small;
  // Leaving before the undone steps are dropped means an edit that changed nothing does not cost
  // the user the Redo. A change of open windows alone makes no step either.
  if (step->parts == 0) return;

  // The undone steps go. If the saved state lay among them it can no longer be reached: with
  // saved_ 5 and position_ 3, saved_ becomes -1.
  steps_.resize(position_);
  if (saved_ > static_cast<std::ptrdiff_t>(position_)) saved_ = -1;
  bytes_ = 0;
  for (const auto& s : steps_) bytes_ += s->Bytes();

  // The test of position_ also protects steps_.back(), since Trim may have emptied the list while
  // mergeable_ stayed set. A step ending at the saved position is left alone because merging would
  // change the state that position stands for.
  const bool canMerge = begun->merge && mergeable_ && position_ > 0 && steps_.back()->name == step->name &&
                        saved_ != static_cast<std::ptrdiff_t>(position_);
  if (canMerge) {
    Step& top = *steps_.back();
    bytes_ -= top.Bytes();
    // The earlier step's "before" stays; the later edit's "after" wins.
    std::vector<ByteChange> merged;
    merged.reserve(top.store.size() + step->store.size());
    std::size_t a = 0, b = 0;
    // Walks both lists by rising offset. A byte in one list is taken as it is; for a byte in both,
    // 0 to 5 followed by 5 to 7 becomes 0 to 7.
    while (a < top.store.size() || b < step->store.size()) {
      if (b == step->store.size() || (a < top.store.size() && top.store[a].offset < step->store[b].offset)) {
        merged.push_back(top.store[a++]);
      } else if (a == top.store.size() || step->store[b].offset < top.store[a].offset) {
        merged.push_back(step->store[b++]);
      } else {
        merged.push_back({top.store[a].offset, top.store[a].before, step->store[b].after});
        ++a;
        ++b;
      }
    }
    // A byte that returned to its first value, such as 0 to 5 and then 5 to 0, is no change of the
    // merged step.
    std::erase_if(merged, [](const ByteChange& c) { return c.before == c.after; });
    top.store = std::move(merged);
    // Only parts the earlier step did not change take their "before" from the new edit. This must
    // run while top.parts still holds the old set.
    CopySmall(step->before, small & ~top.parts, top.before);
    CopySmall(step->after, small, top.after);
    top.windowsAfter = step->windowsAfter;
    // Compared afresh, since the second edit may have put a part back as it was before the first.
    unsigned parts = SmallDifferences(top.before, top.after, (top.parts | small) & ~kPartStore);
    if (!top.store.empty()) parts |= kPartStore;
    top.parts = parts;
    // The two edits cancelled each other out, so the step is removed and no Undo without effect
    // remains. Its bytes were already taken off above.
    if (top.parts == 0) {
      steps_.pop_back();
      --position_;
      mergeable_ = false;
      return;
    }
    bytes_ += top.Bytes();
  } else {
    bytes_ += step->Bytes();
    steps_.push_back(std::move(step));
    ++position_;
  }
  mergeable_ = begun->merge;
  Trim();
}

// Drops steps from the oldest end and shifts position_ with them. A single step larger than the
// byte limit is dropped too, which leaves the history empty.
void UndoHistory::Trim() {
  while (position_ > 0 && (steps_.size() > maxSteps_ || bytes_ > maxBytes_)) {
    bytes_ -= steps_.front()->Bytes();
    steps_.erase(steps_.begin());
    --position_;
    // Positions move down by one, so saved_ 3 becomes 2. At 0 the saved state lay before the
    // dropped step and is out of reach, hence -1.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
  }
}

// False while an edit is open, since its snapshot would no longer match a document changed
// underneath it.
bool UndoHistory::CanUndo() const {
  return depth_ == 0 && position_ > 0;
}
bool UndoHistory::CanRedo() const {
  return depth_ == 0 && position_ < steps_.size();
}
std::string UndoHistory::UndoName() const {
  return CanUndo() ? steps_[position_ - 1]->name : std::string();
}
std::string UndoHistory::RedoName() const {
  return CanRedo() ? steps_[position_]->name : std::string();
}
unsigned UndoHistory::UndoParts() const {
  return CanUndo() ? steps_[position_ - 1]->parts : 0;
}
unsigned UndoHistory::RedoParts() const {
  return CanRedo() ? steps_[position_]->parts : 0;
}

unsigned UndoHistory::Undo(Document& doc) {
  if (!CanUndo()) return 0;
  const Step& step = *steps_[--position_];
  // Written straight to the store without a DocumentEdit, so taking a step back is not recorded as
  // an edit itself.
  for (const ByteChange& c : step.store) doc.store.SetByteAt(c.offset, c.before);
  ApplySmall(doc, step.before, step.parts);
  // Only windows the step itself changed are named. With 3 and 5 open before it and 5 after it,
  // Undo asks to open 3 and leaves 5 alone.
  windowsToOpen_ = step.windowsBefore & ~step.windowsAfter;
  windowsToClose_ = step.windowsAfter & ~step.windowsBefore;
  mergeable_ = false;
  // Must follow the move of position_, which AtSavedState compares with saved_.
  doc.modified = !AtSavedState();
  return step.parts;
}

unsigned UndoHistory::Redo(Document& doc) {
  if (!CanRedo()) return 0;
  // The step at position_ is the first undone one; advancing past it marks it done again.
  const Step& step = *steps_[position_++];
  for (const ByteChange& c : step.store) doc.store.SetByteAt(c.offset, c.after);
  ApplySmall(doc, step.after, step.parts);
  windowsToOpen_ = step.windowsAfter & ~step.windowsBefore;
  windowsToClose_ = step.windowsBefore & ~step.windowsAfter;
  mergeable_ = false;
  doc.modified = !AtSavedState();
  return step.parts;
}

void UndoHistory::SetWindowProbe(std::function<PatternWindowSet()> probe) {
  windowProbe_ = std::move(probe);
}

void UndoHistory::Clear() {
  steps_.clear();
  position_ = 0;
  // Equal to position_, so the fresh document counts as saved.
  saved_ = 0;
  bytes_ = 0;
  mergeable_ = false;
}

void UndoHistory::MarkSaved() {
  saved_ = static_cast<std::ptrdiff_t>(position_);
  // The next edit has to start a step of its own, so that Undo can stop exactly at the saved
  // state.
  mergeable_ = false;
}

bool UndoHistory::AtSavedState() const {
  return saved_ == static_cast<std::ptrdiff_t>(position_);
}
std::size_t UndoHistory::StepCount() const {
  return steps_.size();
}
std::size_t UndoHistory::DoneCount() const {
  return position_;
}
std::size_t UndoHistory::BytesHeld() const {
  return bytes_;
}

// The history pointer is fetched once and kept, so Begin and End reach the same object; that
// history must outlive the edit.
DocumentEdit::DocumentEdit(Document& doc, std::string_view name, unsigned parts, bool merge)
    : doc_(doc), history_(doc.undoHistory.get()) {
  if (history_) history_->Begin(doc_, name, parts, merge);
}

// Runs on every way out of the routine, early returns included, so the nesting count returns to
// where it was.
DocumentEdit::~DocumentEdit() {
  if (history_) history_->End(doc_);
}

}  // namespace kv
