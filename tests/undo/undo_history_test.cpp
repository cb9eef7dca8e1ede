// Undo and redo of every kind of edit: the exact bytes of the store, the titles, the song and the
// kit come back, and a long random run of edits undone to its start gives the start document.
#include "document/undo_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "kit/kit_conversion.h"
#include "kit/kit_file.h"
#include "midifile/midi_import.h"
#include "pattern/auto_generator.h"
#include "pattern/pattern_edits.h"
#include "pattern/pattern_ops.h"
#include "pattern/purge.h"
#include "pattern/record_hit.h"
#include "pattern/relayout.h"
#include "platform/file_io.h"
#include "song/library.h"
#include "song/song_edit.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// Everything an edit may change, Modified aside (it has its own checks).
struct State {
  std::vector<std::uint8_t> store;
  std::array<std::array<char, kTitleBytes>, kMaxPatterns> titles{};
  std::array<std::uint8_t, kSongEntries> song{};
  std::array<std::uint8_t, kKitBytes> kit{};
  std::array<char, kKitNameBytes> kitName{};
  // The map follows from the kit, but it is compared as well, so an undo that restores the kit and
  // forgets the map fails.
  std::array<std::uint8_t, kLastMappedKey - kFirstMappedKey + 1> keyMap{};
  // Holds five values, or six with the current pattern. States taken with different settings of
  // `withCurrent` therefore do not compare equal.
  std::vector<int> numbers;
  bool operator==(const State&) const = default;
};

// Failed checks name the difference (Difference below), not the bytes.
void PrintTo(const State&, std::ostream* out) {
  *out << "a document state";
}

// `withCurrent`: the current pattern too. Window activation changes it without an edit, so a run
// that moves it by hand leaves it out.
State StateOf(const Document& doc, bool withCurrent = true) {
  State s;
  s.store.resize(kStoreBytes);
  for (std::size_t i = 0; i < kStoreBytes; ++i) s.store[i] = doc.store.ByteAt(i);
  s.titles = doc.patternNames;
  s.song = doc.songVector;
  s.kit = doc.kit.Encode();
  s.kitName = doc.kitName;
  s.keyMap = doc.keyMap;
  s.numbers = {doc.divisionsPerBeat, doc.beatsPerMeasure, doc.tempo, doc.patternCount, doc.nextPatternNumber};
  if (withCurrent) s.numbers.push_back(doc.currentPattern.load());
  return s;
}

// Where two states differ, for the message of a failed check.
std::string Difference(const State& a, const State& b) {
  // Only the first difference found is named, the store before the rest. "kit" stands for the kit,
  // its name or the key map.
  if (a.store != b.store) {
    for (std::size_t i = 0; i < kStoreBytes; ++i)
      if (a.store[i] != b.store[i])
        return "store byte " + std::to_string(i) + ": " + std::to_string(a.store[i]) + " vs " +
               std::to_string(b.store[i]);
  }
  if (a.titles != b.titles) return "titles";
  if (a.song != b.song) return "song";
  if (a.kit != b.kit || a.kitName != b.kitName || a.keyMap != b.keyMap) return "kit";
  if (a.numbers != b.numbers) return "numbers";
  return "none";
}

// Four patterns with hits, titles, a song, a kit whose line l plays key 36 + l.
void FillDocument(Document& doc) {
  kvtest::UseTestKit(doc);
  doc.SetKitName("test kit");
  for (int p = 0; p < 4; ++p) {
    for (int line = 0; line < kLines; line += 3)
      for (int step = p; step < 32; step += 4) doc.store.Set(p, line, step, static_cast<std::uint8_t>(30 + p * 30));
    doc.SetTitle(p, "P" + std::to_string(p));
  }
  doc.patternCount = 4;
  doc.nextPatternNumber = 5;
  // Edits without a pattern argument, such as ClearLineAt, work on the current pattern, which is
  // index 1 here.
  doc.currentPattern.store(1);
  const std::uint8_t song[] = {1, 2, 3, 1, 4};
  std::copy(std::begin(song), std::end(song), doc.songVector.begin());
}

// A format 0 file at 96 ticks per beat: two measures of 4/4 with a note of key 38 on every beat.
std::vector<std::uint8_t> TwoMeasures() {
  kvtest::Bytes track;
  for (int beat = 0; beat < 8; ++beat) {
    // A note sounds for 10 ticks and the next one starts 86 ticks after its end: 10 + 86 = 96, one
    // beat. The status bytes 0x99 and 0x89 are Note On and Note Off on channel 10.
    const std::uint8_t delta = beat == 0 ? 0 : 86;
    track.insert(track.end(), {delta, 0x99, 38, 100, 10, 0x89, 38, 0});
  }
  track.insert(track.end(), kvtest::kEndOfTrack.begin(), kvtest::kEndOfTrack.end());
  return kvtest::Smf(0, 96, {track});
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<Document>();
    FillDocument(*doc);
    // The history is attached after the document is filled, so the filling is not recorded, and
    // `modified` is cleared last. Some tests call SetUp again to start over with a fresh document
    // and history.
    doc->undoHistory = std::make_shared<UndoHistory>();
    doc->modified = false;
  }
  UndoHistory& history() { return *doc->undoHistory; }

  std::unique_ptr<Document> doc;
};

struct EditCase {
  const char* name;
  std::function<void(Document&)> setup;  // not recorded: the history is cleared after it
  std::function<void(Document&)> edit;
};

TEST_F(UndoTest, EveryKindOfEditIsTakenBackAndDoneAgainToTheByte) {
  AutoFillRandom random(7);
  const auto none = [](Document&) {};
  Document other;
  FillDocument(other);
  // This hit and the title set the library's pattern 2 apart from the document's own, so that
  // importing it is a visible change.
  other.store.Set(2, 5, 7, 99);
  other.SetTitle(2, "From the library");
  kvtest::TempDir dir;
  const auto otherBytes = EncodeProjectFile(other);
  ASSERT_TRUE(WriteFileAtomically(dir.File("other.kvp"), otherBytes));
  Library library;
  ASSERT_TRUE(ViewLibraryFile(library, dir.File("other.kvp")).ok);
  ConversionState conversion;
  BeginConversion(conversion);
  for (int line = 0; line < kLines; ++line) conversion.map[line] = static_cast<std::int16_t>(kLines - 1 - line);
  for (int line = 0; line < kKitEntries; ++line) {
    conversion.destinationKit.SetName(line, "Dest " + std::to_string(line));
    conversion.destinationKit.SetKey(line, static_cast<std::int16_t>(60 - line));
  }
  // Measures 1 to 2 cover the whole test file, and channel 10 is the one its notes are on.
  const auto importSettings = [](bool append) {
    ImportSettings s;
    s.from = 1;
    s.to = 2;
    s.channel = 10;
    s.append = append;
    return s;
  };
  const auto keepUnknown = [](int) { return kDroppedKey; };

  const EditCase cases[] = {
      {"hit set", none, [](Document& d) { ToggleHitAt(d, 1, 4, 6, 90); }},
      {"hit cleared", none, [](Document& d) { ToggleHitAt(d, 1, 0, 1, 90); }},
      {"title", none, [](Document& d) { RetitlePattern(d, 2, "Groove"); }},
      {"new pattern", none, [](Document& d) { AddNewPattern(d); }},
      {"clone", none,
       [](Document& d) {
         // The group joins the two edits made while it is open; without it they would count as two
         // steps and fail the check for one.
         DocumentEdit group(d, "Clone Pattern", 0);
         CloneIntoFreeSlot(d, 2);
         AddNewPattern(d);
       }},
      {"blank", none, [](Document& d) { BlankCurrentPattern(d); }},
      {"delete", none, [](Document& d) { DeleteCurrentPattern(d, false); }},
      {"clear beat", none, [](Document& d) { ClearBeatAt(d, 1); }},
      {"clear line", none, [](Document& d) { ClearLineAt(d, 3); }},
      {"copy line", none, [](Document& d) { CopyLine(d, 0, 7); }},
      {"move line", none, [](Document& d) { MoveLine(d, 3, 8); }},
      {"auto generator", none, [&random](Document& d) { AutoFillLine(d, 11, 50, 60, random); }},
      {"div/beat", none, [](Document& d) { RelayoutPatterns(d, 12, 3); }},
      {"purge",
       [](Document& d) {
         // Leaves pattern 2 without hits and the song without entries, so that the purge finds
         // something to remove.
         d.store.ClearPattern(2);
         d.songVector.fill(0);
       },
       [](Document& d) { PurgePatterns(d); }},
      {"recording", none,
       [](Document& d) {
         RecordHit(d, 2, 5, 77);
         RecordHit(d, 4, 9, 101);
         RecordHit(d, 2, 5, 64);
       }},
      {"song add", none, [](Document& d) { AppendSongPosition(d, 3); }},
      {"song insert", none, [](Document& d) { InsertSongPosition(d, 1, 0); }},
      {"song delete", none, [](Document& d) { DeleteSongPosition(d, 2); }},
      {"kit name", none,
       [](Document& d) {
         // Three names for the same line merge, and the undo must bring back the name from before
         // the first of them.
         StoreKitEntryName(d, 3, "G");
         StoreKitEntryName(d, 3, "Go");
         StoreKitEntryName(d, 3, "Gong");
       }},
      {"kit key", none, [](Document& d) { StoreKitEntryKey(d, 5, "72"); }},
      {"kit load", none, [](Document& d) { ASSERT_TRUE(LoadKitIntoDocument(d, StandardKitPath())); }},
      {"kit conversion", none, [&conversion](Document& d) { ApplyConversion(d, conversion); }},
      {"library import", none, [&library](Document& d) { ASSERT_TRUE(ImportLibraryPattern(d, library, 2, false).ok); }},
      {"midi import replacing", none,
       [&](Document& d) { ASSERT_TRUE(ImportMidiBytes(TwoMeasures(), importSettings(false), d, keepUnknown).ok); }},
      {"midi import appending", [](Document& d) { RelayoutPatterns(d, 16, 4); },
       [&](Document& d) { ASSERT_TRUE(ImportMidiBytes(TwoMeasures(), importSettings(true), d, keepUnknown).ok); }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same document, whatever the case before did to it.
    SetUp();
    c.setup(*doc);
    // Drops the steps the setup recorded. The check of `modified` after the undo counts on this
    // state being taken as the saved one.
    history().Clear();
    const State before = StateOf(*doc);
    c.edit(*doc);
    const State after = StateOf(*doc);
    // Without this check an edit that does nothing would pass all the comparisons below.
    ASSERT_NE(before, after) << "the edit changed nothing";
    ASSERT_EQ(history().StepCount(), 1u) << "one edit, one step";
    ASSERT_EQ(history().Undo(*doc) == 0, false);
    EXPECT_EQ(StateOf(*doc), before) << Difference(StateOf(*doc), before);
    EXPECT_FALSE(doc->modified);
    ASSERT_NE(history().Redo(*doc), 0u);
    EXPECT_EQ(StateOf(*doc), after) << Difference(StateOf(*doc), after);
    EXPECT_TRUE(doc->modified);
    // A second undo shows that the redone step can be taken back just like the first time.
    history().Undo(*doc);
    EXPECT_EQ(StateOf(*doc), before) << Difference(StateOf(*doc), before);
  }
}

TEST_F(UndoTest, ALongRandomRunUndoneToItsStartGivesTheStartDocument) {
  // The limits are far above what 2500 edits need, so no step is dropped and the start stays
  // within reach.
  doc->undoHistory = std::make_shared<UndoHistory>(100000, std::size_t{1} << 30);
  // The fixed seed repeats the same run, so a failure at some edit can be looked at again.
  std::mt19937 rng(20261220);
  // Gives 0 to n - 1, so n must be at least 1.
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  AutoFillRandom random(3);
  const State start = StateOf(*doc, false);
  // Each step's state is kept as a digest, so every stop on the way back can be checked.
  auto digest = [](const State& s) {
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in by xor and a multiplication that wraps at 64 bits, so the digest
    // depends on the order of the bytes as well as on their values.
    auto mix = [&h](const void* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 1099511628211ull;
    };
    mix(s.store.data(), s.store.size());
    // The size in bytes is needed here; size() would give the number of titles.
    mix(s.titles.data(), sizeof(s.titles));
    mix(s.song.data(), s.song.size());
    mix(s.kit.data(), s.kit.size());
    mix(s.kitName.data(), s.kitName.size());
    mix(s.keyMap.data(), s.keyMap.size());
    mix(s.numbers.data(), s.numbers.size() * sizeof(int));
    return h;
  };
  // Entry k is the digest of the document with k steps done, and entry 0 the start. The trail
  // therefore stays one longer than the number of done steps.
  std::vector<std::uint64_t> trail{digest(start)};
  int undone = 0;
  for (int i = 0; i < 2500; ++i) {
    Document& d = *doc;
    d.currentPattern.store(static_cast<std::int16_t>(pick(d.patternCount)));
    const int before = static_cast<int>(history().DoneCount());
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
        ToggleHitAt(d, d.currentPattern.load(), pick(kLines), pick(kMaxSteps),
                    static_cast<std::uint8_t>(1 + pick(127)));
        break;
      case 3:
        RetitlePattern(d, pick(d.patternCount), "T" + std::to_string(pick(1000)));
        break;
      case 4:
        if (d.patternCount < kMaxPatterns) {
          DocumentEdit group(d, "Clone Pattern", 0);
          CloneIntoFreeSlot(d, 1 + pick(d.patternCount));
          AddNewPattern(d);
        }
        break;
      case 5:
        // The last pattern is left in place, so the number of patterns given to pick does not
        // become 0 here.
        if (d.patternCount > 1) DeleteCurrentPattern(d, false);
        break;
      case 6:
        pick(2) ? ClearLineAt(d, pick(kLines)) : ClearBeatAt(d, pick(kMaxSteps));
        break;
      case 7:
        pick(2) ? CopyLine(d, pick(kLines), pick(kLines)) : MoveLine(d, pick(kLines), pick(kLines));
        break;
      case 8:
        AutoFillLine(d, pick(kLines), pick(101), static_cast<std::uint8_t>(1 + pick(127)), random);
        break;
      case 9:
        // One round in 16 comes here and one in 8 of those goes on, which makes about 20 relayouts
        // in 2500 rounds.
        if (pick(8) == 0) RelayoutPatterns(d, kDivisionChoices[pick(9)], kBeatChoices[pick(2)]);
        break;
      case 10:
        if (pick(4) == 0) PurgePatterns(d);
        break;
      case 11:
        RecordHit(d, pick(kLines), pick(kMaxSteps), 1 + pick(127));
        break;
      case 12:
        // The position to delete may be one past the end of the song, and the + 1 also keeps the
        // range valid when the song is empty.
        pick(2) ? AppendSongPosition(d, pick(d.patternCount)) : DeleteSongPosition(d, pick(SongLength(d) + 1));
        break;
      case 13:
        pick(2) ? StoreKitEntryName(d, pick(kLines), "K" + std::to_string(pick(100)))
                : (void)StoreKitEntryKey(d, pick(kLines), std::to_string(35 + pick(63)));
        break;
      case 14:
        if (d.patternCount < kMaxPatterns) AddNewPattern(d);
        break;
      case 15:
        // Back a few steps now and then; the next edit drops what was undone.
        for (int k = pick(4); k > 0 && history().CanUndo(); --k) {
          // Undo and trail move together: each step taken back removes its own digest, and
          // `undone` counts it for the check after the loop.
          history().Undo(d);
          trail.pop_back();
          ++undone;
        }
        // Goes straight to the next round. The trail is already right, and the code below would
        // see fewer steps than before and remove one digest too many.
        continue;
    }
    // A merged step (a take of recording, one kit name) replaces the state of the step it joined.
    const int now = static_cast<int>(history().DoneCount());
    // More steps than before add a digest and fewer remove one. With the same number, the edit
    // either changed nothing or merged into the last step, whose digest is then replaced; at 0
    // steps the start digest must stay.
    if (now > before)
      trail.push_back(digest(StateOf(d, false)));
    else if (now == before && now > 0 && digest(StateOf(d, false)) != trail.back())
      trail.back() = digest(StateOf(d, false));
    else if (now < before)
      trail.pop_back();
    // Checking in every round names the edit at which history and trail part, instead of failing
    // only on the way back.
    ASSERT_EQ(trail.size(), history().DoneCount() + 1) << "at edit " << i;
  }
  EXPECT_GT(undone, 0);
  const State end = StateOf(*doc, false);
  // The digest is compared before each undo, from the last step down to step 1. The start is left
  // for the full comparison after the loop.
  for (std::size_t k = trail.size() - 1; k > 0; --k) {
    ASSERT_EQ(digest(StateOf(*doc, false)), trail[k]) << "step " << k;
    ASSERT_NE(history().Undo(*doc), 0u);
  }
  EXPECT_FALSE(history().CanUndo());
  EXPECT_EQ(StateOf(*doc, false), start) << Difference(StateOf(*doc, false), start);
  // The start counts as the saved state, and since no step was dropped the history can still
  // recognize it.
  EXPECT_FALSE(doc->modified);
  while (history().CanRedo()) history().Redo(*doc);
  EXPECT_EQ(StateOf(*doc, false), end) << Difference(StateOf(*doc, false), end);
}

TEST_F(UndoTest, ModifiedClearsOnlyBackInTheSavedState) {
  kvtest::TempDir dir;
  // The save comes after one step. The undos and redos below then move between two steps done, one
  // (the saved state) and none.
  ToggleHitAt(*doc, 0, 1, 1, 127);
  ASSERT_TRUE(SaveProjectAs(*doc, dir.File("a.kvp")));
  EXPECT_FALSE(doc->modified);
  RetitlePattern(*doc, 0, "After the save");
  EXPECT_TRUE(doc->modified);
  history().Undo(*doc);
  EXPECT_FALSE(doc->modified) << "back in the saved state";
  history().Undo(*doc);
  EXPECT_TRUE(doc->modified) << "before the save";
  history().Redo(*doc);
  EXPECT_FALSE(doc->modified);
  // An edit from before the save replaces what came after it: the saved state is out of reach.
  history().Undo(*doc);
  // One step is done again, as at the save, but a different one. The step that led to the saved
  // state can no longer be redone, so the undo ends in a state that counts as modified.
  ClearLineAt(*doc, 0);
  history().Undo(*doc);
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(history().RedoName(), "Clear a line");
}

TEST_F(UndoTest, NewAndOpenLeaveNothingToUndo) {
  kvtest::TempDir dir;
  ASSERT_TRUE(SaveProjectAs(*doc, dir.File("a.kvp")));
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "New");
    // Puts a step into the history in each round, so that New or Open has something to drop.
    ToggleHitAt(*doc, 0, 2, 2, 60);
    ASSERT_TRUE(history().CanUndo());
    if (open)
      ASSERT_TRUE(OpenProject(dir.File("a.kvp"), *doc).ok);
    else
      NewDocument(*doc);
    EXPECT_FALSE(history().CanUndo());
    EXPECT_FALSE(history().CanRedo());
    EXPECT_TRUE(history().AtSavedState());
  }
}

TEST_F(UndoTest, EditsMergeOnlyWhileNothingElseComesBetween) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edits;
    std::size_t steps;
  };
  const Case cases[] = {
      {"one take", [](Document& d) { RecordHit(d, 1, 1, 90), RecordHit(d, 2, 2, 90), RecordHit(d, 3, 3, 90); }, 1},
      {"a click between",
       [](Document& d) { RecordHit(d, 1, 1, 90), ToggleHitAt(d, 1, 5, 5, 30), RecordHit(d, 2, 2, 90); }, 3},
      {"two kit lines",
       [](Document& d) { StoreKitEntryName(d, 3, "A"), StoreKitEntryName(d, 3, "Ab"), StoreKitEntryName(d, 4, "C"); },
       2},
      {"nested copy in move", [](Document& d) { MoveLine(d, 0, 5); }, 1},
      {"nothing changed", [](Document& d) { ClearLineAt(d, 1), BlankCurrentPattern(d), BlankCurrentPattern(d); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.edits(*doc);
    EXPECT_EQ(history().StepCount(), c.steps);
  }
  // A merge stops at an undo as well.
  SetUp();
  RecordHit(*doc, 1, 1, 90);
  RecordHit(*doc, 1, 2, 90);
  // The undo and redo bring back the same document but close the take. The hits at steps 1 and 2
  // are one step, and the hit at step 3 starts a second.
  history().Undo(*doc);
  history().Redo(*doc);
  RecordHit(*doc, 1, 3, 90);
  EXPECT_EQ(history().StepCount(), 2u);
  EXPECT_EQ(history().UndoName(), "Record");
}

TEST_F(UndoTest, AnEditThatChangesNothingKeepsWhatCanBeRedone) {
  ToggleHitAt(*doc, 0, 9, 9, 90);
  // Leaves one step to redo. An edit that changes the document would discard it, so the next one
  // must not be recorded.
  history().Undo(*doc);
  ClearLineAt(*doc, 20);  // line 20 of pattern 1 is empty already
  EXPECT_TRUE(history().CanRedo());
}

TEST_F(UndoTest, TheOldestStepsGoBeyondTheLimitAndTheSavedStateWithThem) {
  // At most three steps are kept, and five edits follow.
  doc->undoHistory = std::make_shared<UndoHistory>(3);
  const State start = StateOf(*doc);
  std::vector<State> states;
  for (int i = 0; i < 5; ++i) {
    ToggleHitAt(*doc, 0, 10 + i, 0, 90);
    states.push_back(StateOf(*doc));
  }
  EXPECT_EQ(history().StepCount(), 3u);
  while (history().CanUndo()) history().Undo(*doc);
  // The first two of the five steps were dropped, so the way back ends after the second edit,
  // which is states[1].
  EXPECT_EQ(StateOf(*doc), states[1]);
  EXPECT_NE(StateOf(*doc), start);
  EXPECT_TRUE(doc->modified) << "the saved state was dropped with the oldest steps";
}

TEST_F(UndoTest, ADocumentWithoutHistoryRecordsNothing) {
  // The history is optional: the edits below must still change the store when there is none to
  // record them.
  doc->undoHistory.reset();
  ToggleHitAt(*doc, 0, 9, 9, 90);
  ClearLineAt(*doc, 0);
  EXPECT_EQ(doc->store.Get(0, 9, 9), 90);
  EXPECT_EQ(doc->store.Get(1, 0, 0), 0);
}

}  // namespace
}  // namespace kv
