/*
 * Builds small MIDI files in memory, imports them into a drum document and compares the hits,
 * settings and result with what the file should give. The import cuts the chosen measures into
 * patterns of 16 divisions a beat, one pattern per measure, and asks a callback about keys the kit
 * doesn't know. The fixture's Import helper adds the purge of empty patterns after a successful
 * import, so pattern indexes in those tests are the ones left after it. Failure tests take a
 * snapshot of the document first and require the same state afterwards.
 */
#include "midifile/midi_import.h"
#include "pattern/purge.h"

#include <gtest/gtest.h>

#include <map>

#include "midifile/smf_writer.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using kvtest::Bytes;
using kvtest::Cat;

// The bytes are a whole event, or just its data bytes where a test relies on running status.
struct Ev {
  std::uint32_t delta;
  Bytes bytes;
};

// A track's bytes: each event after its delta, then the end of track.
Bytes Body(const std::vector<Ev>& events) {
  Bytes out;
  for (const auto& e : events) {
    WriteVarLen(out, e.delta);
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end of track brings its own zero delta, so it falls on the last event's tick.
  out.insert(out.end(), kvtest::kEndOfTrack.begin(), kvtest::kEndOfTrack.end());
  return out;
}

Ev On(std::uint32_t delta, int key, int velocity = 100, int channel = 10) {
  return {delta,
          {static_cast<std::uint8_t>(0x90 + channel - 1), static_cast<std::uint8_t>(key),
           static_cast<std::uint8_t>(velocity)}};
}

// The tempo is three bytes, highest first, and each cast keeps the low eight bits: 500000 becomes
// 07 A1 20.
Ev Tempo(std::uint32_t micros) {
  return {0,
          {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
           static_cast<std::uint8_t>(micros)}};
}

// The denominator is stored as a power of two, so 2 means quarters and 3 means eighths.
Ev TimeSignature(int numerator, int denominatorPower) {
  return {0,
          {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominatorPower), 24, 8}};
}

// Answers keys from a table (dropping the others) and remembers every question.
struct KeyAnswers {
  std::map<int, std::uint8_t> answers;
  // Repeated questions are kept too, so a key asked twice would show up twice.
  std::vector<int> asked;
  UnknownKeyFn Fn() {
    // The function holds a pointer to this object, which therefore has to outlive the import.
    return [this](int key) {
      asked.push_back(key);
      const auto it = answers.find(key);
      return it == answers.end() ? kDroppedKey : it->second;
    };
  }
};

// A document as File New leaves it: one empty pattern, 8 divisions, 4 beats, tempo 100; line l
// plays key 36 + l.
class ImportTest : public ::testing::Test {
 protected:
  ImportTest() {
    kvtest::UseTestKit(doc);
    doc.patternCount = 1;
    doc.nextPatternNumber = 2;
  }

  // The import as the user sees it: followed by the purge the program runs after it.
  ImportResult Import(const Bytes& file, ImportSettings settings) {
    const ImportResult result = ImportMidiBytes(file, settings, doc, keys.Fn());
    // A failed import is not purged, so failure tests see the document just as the import left it.
    // The result's patternCount is taken before the purge and can be larger than the document's.
    if (result.ok) PurgePatterns(doc);
    return result;
  }

  // Every hit of pattern index p as (line, step) -> loudness.
  std::map<std::pair<int, int>, int> Hits(int p) const {
    // Silent steps are left out and the loops run to kMaxSteps, so comparing the whole map also
    // proves that no stray hit exists, even past the end of the measure.
    std::map<std::pair<int, int>, int> hits;
    for (int l = 0; l < kLines; ++l)
      for (int s = 0; s < kMaxSteps; ++s)
        if (const int v = doc.store.Get(p, l, s)) hits[{l, s}] = v;
    return hits;
  }

  Document doc;
  KeyAnswers keys;
};

using HitMap = std::map<std::pair<int, int>, int>;

// The division is the file's ticks per beat. Patterns lists what is left after the purge, so
// measures without notes have no entry.
struct PositionCase {
  const char* name;
  int division;
  std::vector<Ev> events;
  std::vector<HitMap> patterns;  // the hits of each pattern after the import
};

class ImportPositionTest : public ImportTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(ImportPositionTest, NotesLandOnTheNearestSixteenth) {
  const auto& c = GetParam();
  // The settings are first measure, last measure, channel and whether to append. Four measures are
  // asked for, and the purge drops the ones without notes.
  const ImportResult r = Import(kvtest::Smf(0, c.division, {Body(c.events)}), {1, 4, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  ASSERT_EQ(doc.patternCount, static_cast<int>(c.patterns.size()));
  for (std::size_t p = 0; p < c.patterns.size(); ++p)
    EXPECT_EQ(Hits(static_cast<int>(p)), c.patterns[p]) << "pattern " << p;
}

std::vector<Ev> NoteThenBends(int bends) {
  std::vector<Ev> events = {On(0, 36)};
  // Each bend is one tick long, which puts the second note at tick number bends. The counter is
  // also a data byte, so bends must not exceed 128.
  for (int i = 0; i < bends; ++i) events.push_back({1, {0xE9, 0x00, static_cast<std::uint8_t>(i)}});
  events.push_back(On(0, 37));
  return events;
}

// At division 96 a step is 96 / 16 = 6 ticks and a measure 384. Tick 27 is step 4.5 and goes to 5;
// tick 26 is 4.33 and stays at 4. In MeasuresBecomePatterns tick 390 is 6 ticks into the second
// measure, step 1, and tick 762 is 378 ticks into it, step 63. At division 480 a step is 30 ticks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportPositionTest,
    ::testing::Values(
        PositionCase{"Delta24AtDivision96IsStep4", 96, {On(0, 36), On(24, 37)}, {{{{0, 0}, 100}, {{1, 4}, 100}}}},
        PositionCase{"HalfAStepLaterRoundsUp",
                     96,
                     {On(0, 36), On(24, 37), On(3, 38)},
                     {{{{0, 0}, 100}, {{1, 4}, 100}, {{2, 5}, 100}}}},
        PositionCase{"LessThanHalfAStepStays",
                     96,
                     {On(0, 36), On(24, 37), On(2, 38)},
                     {{{{0, 0}, 100}, {{1, 4}, 100}, {{2, 4}, 100}}}},
        // 48 one-tick events between two notes are half a beat: rounding each delta on its own
        // would leave the second note on step 0.
        PositionCase{"SmallEventsBetweenNotesAddUp", 96, NoteThenBends(48), {{{{0, 0}, 100}, {{1, 8}, 100}}}},
        PositionCase{"VelocityIsTheLoudness", 480, {On(0, 36, 1), On(30, 37, 127)}, {{{{0, 0}, 1}, {{1, 1}, 127}}}},
        PositionCase{"ALaterNoteOnTheSameStepOverwrites", 96, {On(0, 36, 50), On(0, 36, 70)}, {{{{0, 0}, 70}}}},
        PositionCase{"MeasuresBecomePatterns",
                     96,
                     {On(0, 36), On(384 + 6, 37), On(372, 38)},
                     {{{{0, 0}, 100}}, {{{1, 1}, 100}, {{2, 64 - 1}, 100}}}},
        PositionCase{"OtherChannelsVelocity0AndNoteOffsOnlyMoveTheTime",
                     96,
                     {On(0, 36, 100, 9), On(6, 37, 0), {6, {0x89, 0x38, 0x40}}, {6, {0xB9, 0x07, 0x64}}, On(6, 39)},
                     {{{{3, 4}, 100}}}},
        PositionCase{
            "RunningStatusNotesCount", 96, {On(0, 36), {12, {0x25, 0x50}}}, {{{{0, 0}, 100}, {{1, 2}, 0x50}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The notes fall on ticks 0, 377, 384, 864, 1152 and 1152. Measures 2 and 3 cover 384 to 1151, so
// the first two notes are too early and the last two too late. Tick 864 is 96 past the start of
// measure 3, which is step 16. The first imported measure becomes pattern index 0, not 1.
TEST_F(ImportTest, RangeSkipsTheMeasuresBeforeItAndEndsAfterIt) {
  // Division 96, 4 beats: a measure is 384 ticks.
  const Bytes file =
      kvtest::Smf(0, 96, {Body({On(0, 36), On(377, 37), On(7, 38), On(480, 39), On(288, 40), On(0, 41)})});
  const ImportResult r = Import(file, {2, 3, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.patternCount, 2);
  EXPECT_EQ(doc.nextPatternNumber, 3);
  EXPECT_EQ(Hits(0), (HitMap{{{2, 0}, 100}}));
  EXPECT_EQ(Hits(1), (HitMap{{{3, 16}, 100}}));
  EXPECT_TRUE(Hits(2).empty());
}

TEST_F(ImportTest, AppendingFillsTheFreePatternsAfterTheOnesInUse) {
  // Appending is refused unless the document already has 16 divisions.
  doc.divisionsPerBeat = 16;
  doc.patternCount = 5;
  doc.nextPatternNumber = 6;
  // One hit in each old pattern keeps the purge from removing it, which would shift the indexes
  // checked below.
  for (int p = 0; p < 5; ++p) doc.store.Set(p, 10, p, 90);
  doc.SetTitle(2, "Third");
  doc.songVector[0] = 3;
  doc.currentFileName = "mine.kvp";
  const Bytes file = kvtest::Smf(0, 96, {Body({On(0, 36), On(384, 37)})});
  const ImportResult r = Import(file, {1, 2, 10, true});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.patternCount, 7);
  EXPECT_EQ(r.patternCount, 7);
  for (int p = 0; p < 5; ++p) EXPECT_EQ(Hits(p), (HitMap{{{10, p}, 90}}));
  EXPECT_EQ(Hits(5), (HitMap{{{0, 0}, 100}}));
  EXPECT_EQ(Hits(6), (HitMap{{{1, 0}, 100}}));
  EXPECT_EQ(doc.Title(2), "Third");
  EXPECT_EQ(doc.songVector[0], 3);
  EXPECT_EQ(doc.currentFileName, "mine.kvp");
  EXPECT_TRUE(doc.modified);
}

TEST_F(ImportTest, ReplacingEmptiesTheDocumentFirst) {
  doc.patternCount = 3;
  doc.nextPatternNumber = 4;
  for (int p = 0; p < 3; ++p) doc.store.Set(p, 4, 60, 127);
  doc.SetTitle(0, "Old");
  doc.songVector[0] = 1;
  doc.songVector[1] = 2;
  doc.currentFileName = "old.kvp";
  doc.currentFilePath = "/tmp/old.kvp";
  // The kit is the part a replacing import keeps, so it is compared by its encoded bytes.
  const auto kit = doc.kit.Encode();
  const ImportResult r = Import(kvtest::Smf(0, 96, {Body({On(0, 36)})}), {1, 1, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.patternCount, 1);
  EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}}));
  EXPECT_TRUE(Hits(1).empty());
  EXPECT_TRUE(Hits(2).empty());
  EXPECT_EQ(doc.Title(0), "Untitled");
  EXPECT_EQ(doc.songVector[0], 0);
  EXPECT_TRUE(doc.currentFileName.empty());
  EXPECT_TRUE(doc.currentFilePath.empty());
  EXPECT_EQ(doc.divisionsPerBeat, 16);
  EXPECT_EQ(doc.kit.Encode(), kit);
  EXPECT_TRUE(doc.modified);
}

TEST_F(ImportTest, MeasuresThatStayEmptyArePurged) {
  const Bytes file = kvtest::Smf(0, 96, {Body({On(0, 36), On(768, 37)})});
  // Called without the helper so that the count before the purge can be seen. Tick 768 starts
  // measure 3; measures 2 and 4 are empty, so the purge moves the third pattern to index 1.
  const ImportResult r = ImportMidiBytes(file, {1, 4, 10, false}, doc, keys.Fn());
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.patternCount, 4);  // every measure asked for; the purge that follows drops the empty ones
  PurgePatterns(doc);
  EXPECT_EQ(doc.patternCount, 2);
  EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}}));
  EXPECT_EQ(Hits(1), (HitMap{{{1, 0}, 100}}));
}

TEST_F(ImportTest, UnknownKeysAreAskedOnceAndTheAnswerHoldsForTheImport) {
  keys.answers = {{80, 5}, {110, 7}, {20, kDroppedKey}, {90, 25}};
  const auto keyMap = doc.keyMap;
  const Bytes file = kvtest::Smf(
      0, 96, {Body({On(0, 80), On(6, 20), On(6, 110), On(6, 80), On(6, 20), On(6, 90), On(6, 80), On(6, 90)})});
  const ImportResult r = Import(file, {1, 1, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(keys.asked, (std::vector<int>{80, 20, 110, 90}));
  // 90 was answered with no line of the kit: its notes are dropped like a cancelled key's.
  EXPECT_EQ(Hits(0), (HitMap{{{5, 0}, 100}, {{7, 2}, 100}, {{5, 3}, 100}, {{5, 6}, 100}}));
  // The answers are not stored in the document: its key map stays as it was, and key 80 still has
  // no line.
  EXPECT_EQ(doc.keyMap, keyMap);
  EXPECT_EQ(doc.LineForKey(80), kNoLine);
}

// An empty function stands for no answerer. The note at tick 6 is still imported to step 1, so a
// dropped key doesn't disturb the time.
TEST_F(ImportTest, WithoutAnAnswererUnknownKeysAreDropped) {
  const ImportResult r =
      ImportMidiBytes(kvtest::Smf(0, 96, {Body({On(0, 80), On(6, 36)})}), {1, 1, 10, false}, doc, {});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(Hits(0), (HitMap{{{0, 1}, 100}}));
}

struct SignatureCase {
  int numerator;
  int beats;
};

class ImportSignatureTest : public ImportTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(ImportSignatureTest, NumeratorThreeGivesThreeBeatsEverythingElseFour) {
  // The denominator is given as eighths, yet numerator 3 still makes a measure of 3 x 96 = 288
  // ticks: only the numerator counts.
  const Bytes file = kvtest::Smf(0, 96, {Body({TimeSignature(GetParam().numerator, 3), On(0, 36), On(288, 37)})});
  const ImportResult r = Import(file, {1, 2, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.beatsPerMeasure, GetParam().beats);
  // The note at tick 288 (3 beats) starts measure 2 in 3/4 and is step 48 of measure 1 otherwise.
  if (GetParam().beats == 3) {
    EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}}));
    EXPECT_EQ(Hits(1), (HitMap{{{1, 0}, 100}}));
  } else {
    EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}, {{1, 48}, 100}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Signatures, ImportSignatureTest,
                         ::testing::Values(SignatureCase{3, 3}, SignatureCase{6, 4}, SignatureCase{4, 4},
                                           SignatureCase{2, 4}, SignatureCase{7, 4}));

// The signature's own delta of 384 is still measured in 4/4, and the new length holds from there.
// With 3/4 throughout, key 37 would land on step 16 of measure 2; with 4/4 throughout, key 38
// would land on step 48 of measure 2.
TEST_F(ImportTest, ATimeSignatureChangesTheMeasureFromTheNextEventOn) {
  doc.beatsPerMeasure = 4;
  // 4/4 for the first measure (384 ticks), then 3/4: the note at 384 + 288 starts the third measure.
  const Bytes file =
      kvtest::Smf(0, 96, {Body({On(0, 36), {384, {0xFF, 0x58, 0x04, 3, 2, 24, 8}}, On(0, 37), On(288, 38)})});
  const ImportResult r = Import(file, {1, 3, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}}));
  EXPECT_EQ(Hits(1), (HitMap{{{1, 0}, 100}}));
  EXPECT_EQ(Hits(2), (HitMap{{{2, 0}, 100}}));
}

struct TempoCase {
  std::uint32_t micros;
  int tempo;
};

class ImportTempoTest : public ImportTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(ImportTempoTest, TempoIsTakenIntoTheDocumentsRange) {
  doc.tempo = 100;
  const ImportResult r = Import(kvtest::Smf(0, 96, {Body({Tempo(GetParam().micros), On(0, 36)})}), {1, 1, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.tempo, GetParam().tempo);
}

// The tempo is 60000000 / micros, held between 8 and 350: 10000000 gives 6 and becomes 8, 100000
// gives 600 and becomes 350. Zero has no quotient and leaves the document's 100. For 1 the
// quotient is 60000000, so the limit has to be applied before the value is narrowed to the tempo
// field.
INSTANTIATE_TEST_SUITE_P(Tempos, ImportTempoTest,
                         ::testing::Values(TempoCase{500000, 120}, TempoCase{600000, 100}, TempoCase{0, 100},
                                           TempoCase{10000000, 8}, TempoCase{7500000, 8}, TempoCase{100000, 350},
                                           TempoCase{1, 350}, TempoCase{171428, 350}));

// Time starts again at 0 for the second track, so its notes at ticks 96 and 480 are step 16 of
// measures 1 and 2. They join the first track's hits instead of replacing those patterns.
TEST_F(ImportTest, NotesOfTwoTracksMergeIntoTheSamePatterns) {
  const Bytes file =
      kvtest::Smf(1, 96, {Body({Tempo(500000), On(0, 36), On(384, 36)}), Body({On(96, 37), On(384, 38)})});
  const ImportResult r = Import(file, {1, 2, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(doc.tempo, 120);
  EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}, {{1, 16}, 100}}));
  EXPECT_EQ(Hits(1), (HitMap{{{0, 0}, 100}, {{2, 16}, 100}}));
}

TEST_F(ImportTest, TracksBeyondTheChunksPresentAreNone) {
  Bytes file = kvtest::Smf(1, 96, {Body({On(0, 36)})});
  // Bytes 10 and 11 of the header hold the track count, high byte first.
  file[11] = 5;  // the header promises 5 tracks
  const ImportResult r = Import(file, {1, 1, 10, false});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(Hits(0), (HitMap{{{0, 0}, 100}}));
}

// Failures: the document is exactly as it was.
class ImportFailureTest : public ImportTest {
 protected:
  // The document gets a hit, a title and a song entry, so a reset would be noticed. The snapshot
  // comes last; a test that changes the document further would have to take it again.
  void SetUp() override {
    doc.store.Set(0, 2, 2, 30);
    doc.SetTitle(0, "Keep me");
    doc.songVector[0] = 1;
    before = kvtest::StateOf(doc);
  }
  void ExpectUnchanged() { EXPECT_TRUE(kvtest::StateOf(doc) == before); }
  kvtest::DocumentState before;
};

TEST_F(ImportFailureTest, AppendingNeedsSixteenDivisions) {
  const ImportResult r = Import(kvtest::Smf(0, 96, {Body({On(0, 36)})}), {1, 1, 10, true});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, 24);
  EXPECT_EQ(r.text, "To append Patterns from MIDI file you must select the maximum division/beat (16)!");
  ExpectUnchanged();
}

// A file that can't be read and one without a MIDI header give the same message. Both calls go
// past the helper, so no purge is involved.
TEST_F(ImportFailureTest, MissingOrForeignFileIsMessage1) {
  kvtest::TempDir dir;
  for (const ImportResult& r :
       {ImportMidiFile(dir.File("none.mid"), {1, 1, 10, false}, doc, {}),
        ImportMidiBytes({'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D'}, {1, 1, 10, false}, doc, {})}) {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, 1);
    EXPECT_EQ(r.text, "FILE NOT FOUND!");
  }
  ExpectUnchanged();
}

TEST_F(ImportFailureTest, TimeCodeOrZeroDivisionIsRefused) {
  // Zero would leave no beat length to divide by. In 0xE728 the top bit is set, which marks a
  // time-code division in place of ticks per beat.
  for (const int division : {0, 0xE728}) {
    const ImportResult r = Import(kvtest::Smf(0, division, {Body({On(0, 36)})}), {1, 1, 10, false});
    EXPECT_FALSE(r.ok);
    // Message 0 comes with a failure here, so callers must look at ok, not at the number.
    EXPECT_EQ(r.message, 0);
    EXPECT_FALSE(r.text.empty());
  }
  ExpectUnchanged();
}

TEST_F(ImportFailureTest, ADamagedLaterTrackUndoesTheWholeImport) {
  // The first track is valid and sets tempo, measure and a hit. The second breaks off after the
  // key, without velocity or end of track, so the error appears only after the first has been
  // read. The text counts tracks from 1.
  const Bytes file = kvtest::Smf(1, 96, {Body({Tempo(500000), TimeSignature(3, 2), On(0, 36)}), {0x00, 0x99, 0x24}});
  const ImportResult r = Import(file, {1, 1, 10, false});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("track 2"), std::string::npos) << r.text;
  ExpectUnchanged();
}

TEST_F(ImportFailureTest, SettingsThatFailTheirChecksChangeNothing) {
  // In order: last measure before first, more measures than there are free patterns, channel above
  // 16, first measure below 1.
  for (const ImportSettings& s : {ImportSettings{3, 2, 10, false}, ImportSettings{1, 100, 10, false},
                                  ImportSettings{1, 1, 17, false}, ImportSettings{0, 1, 10, false}}) {
    const ImportResult r = Import(kvtest::Smf(0, 96, {Body({On(0, 36)})}), s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.text.empty());
  }
  ExpectUnchanged();
}

struct SettingsCase {
  ImportSettings settings;
  int patternCount;
  int message;
};

class CheckImportSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(CheckImportSettingsTest, InTheDialogsOrder) {
  EXPECT_EQ(CheckImportSettings(GetParam().settings, GetParam().patternCount), GetParam().message);
}

// There is room for 100 patterns: with 1 in use, measures 1 to 99 fit and 1 to 100 don't; with 95
// in use, 5 fit and 6 don't. Result 0 means the settings pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckImportSettingsTest,
    ::testing::Values(SettingsCase{{1, 1, 10, false}, 1, 0}, SettingsCase{{2, 1, 10, false}, 1, 14},
                      SettingsCase{{5, 4, 99, false}, 1, 14},  // the first failing check wins
                      SettingsCase{{1, 99, 10, false}, 1, 0}, SettingsCase{{1, 100, 10, false}, 1, 23},
                      SettingsCase{{1, 5, 10, true}, 95, 0}, SettingsCase{{1, 6, 10, true}, 95, 23},
                      // Replacing would free every pattern, yet the check counts the free ones.
                      SettingsCase{{1, 6, 10, false}, 95, 23}, SettingsCase{{1, 1, 0, false}, 1, 15},
                      SettingsCase{{1, 1, 16, false}, 1, 0}, SettingsCase{{1, 1, 17, false}, 1, 15},
                      SettingsCase{{1, 1, 10, true}, 100, 23}));

struct ScriptedQuestions : ImportQuestions {
  // Left empty, this stands for a cancelled dialog.
  std::optional<ImportSettings> settings;
  std::string askedFile;
  // Starts at -1 so that a question never asked differs from one asked with count 0.
  int askedCount = -1;
  std::vector<int> keys;
  std::optional<ImportSettings> AskSettings(const std::string& fileName, int patternCount) override {
    askedFile = fileName;
    askedCount = patternCount;
    return settings;
  }
  std::uint8_t AskUnknownKey(int key) override {
    keys.push_back(key);
    return 9;
  }
};

TEST_F(ImportTest, RunMidiImportAsksTheSettingsThenTheKeys) {
  kvtest::TempDir dir;
  const std::string path = dir.File("drums.mid");
  ASSERT_TRUE(WriteFileAtomically(path, kvtest::Smf(0, 96, {Body({On(0, 99)})})));

  // Cancelling ends the run before any key is asked about. The result has cancelled set and ok
  // false, and the dialog is shown the bare file name without its directory.
  ScriptedQuestions cancel;
  const auto before = kvtest::StateOf(doc);
  const ImportResult cancelled = RunMidiImport(path, doc, cancel);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancel.askedFile, "drums.mid");
  EXPECT_EQ(cancel.askedCount, 1);
  EXPECT_TRUE(cancel.keys.empty());
  EXPECT_TRUE(kvtest::StateOf(doc) == before);

  ScriptedQuestions go;
  go.settings = ImportSettings{1, 1, 10, false};
  const ImportResult r = RunMidiImport(path, doc, go);
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(go.keys, (std::vector<int>{99}));
  EXPECT_EQ(Hits(0), (HitMap{{{9, 0}, 100}}));
}

}  // namespace
}  // namespace kv
