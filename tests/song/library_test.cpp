/*
 * Checks the work behind the librarian without a window: listing a library file, copying one of
 * its patterns into a document and fitting it to another measure. A successful ViewLibraryFile
 * fills a Library, and the import and audition calls then use that Library to read the file again.
 * They report a slot on success, and on failure a message number or, for a measure that cannot be
 * used, a refusal text. The tests compare whole patterns through HitsOf, so a stray hit fails them
 * just as a missing one does, and after a failure they check that the library or document kept its
 * earlier state.
 */
#include "song/library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using Hits = std::map<std::pair<int, int>, int>;  // (line, step) -> loudness

// Goes through the whole grid whatever the document's measure is, so hits past the measure are
// compared too. Loudness 0 is no hit and gets no entry; an empty map therefore means an empty
// pattern.
Hits HitsOf(const Document& doc, int pattern) {
  Hits hits;
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < kMaxSteps; ++step)
      if (const int v = doc.store.Get(pattern, line, step)) hits[{line, step}] = v;
  return hits;
}

// The patterns take slots 0 to patterns - 1, which makes `patterns` the first unused slot. With 2
// patterns, slots 0 and 1 are in use, slot 2 is free and the next pattern number is 3.
std::unique_ptr<Document> WorkingDocument(int patterns, int divisions = 8, int beats = 4) {
  auto doc = std::make_unique<Document>();
  doc->patternCount = patterns;
  doc->nextPatternNumber = patterns + 1;
  doc->divisionsPerBeat = static_cast<std::int16_t>(divisions);
  doc->beatsPerMeasure = static_cast<std::int16_t>(beats);
  // The same single hit in each pattern serves as a marker: a test sees from it whether a
  // neighbour of the slot it works on was changed.
  for (int p = 0; p < patterns; ++p) doc->store.Set(p, 3, 3, 90);
  return doc;
}

// A library of three patterns: 0 starts with a hit on line 0, step 0 (its title follows that very
// record), 1 has no hits and so no title in the file, 2 has hits at the ends of the grid.
class LibraryTest : public ::testing::Test {
 protected:
  // 4 divisions and 3 beats make a measure of 12 steps, which the expected results below build on.
  void SetUp() override { path = WriteLibrary("drums.kvp", 4, 3, 133); }

  std::string WriteLibrary(const std::string& name, int divisions, int beats, int tempo) {
    auto file = std::make_unique<Document>();
    file->SetKitName("ROCK.KBR");
    file->tempo = static_cast<std::int16_t>(tempo);
    file->divisionsPerBeat = static_cast<std::int16_t>(divisions);
    file->beatsPerMeasure = static_cast<std::int16_t>(beats);
    file->patternCount = 3;
    file->store.Set(0, 0, 0, 127);
    file->store.Set(0, 7, 5, 60);
    // Step 63 is within the grid but past the 12 steps of drums.kvp, so it is kept by a plain copy
    // and dropped by a recalculation to 16 steps.
    file->store.Set(2, 24, 63, 30);
    file->store.Set(2, 1, 11, 90);
    file->SetTitle(0, "Straight");
    file->SetTitle(1, "Lost");
    file->SetTitle(2, "Fill");
    const std::string p = dir.File(name);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(WriteProjectFile(p, *file));
    return p;
  }

  kvtest::TempDir dir;
  std::string path;
  Library lib;
};

TEST_F(LibraryTest, ViewFileListsThePatternsAndTheHeaderValues) {
  const auto r = ViewLibraryFile(lib, path);
  ASSERT_TRUE(r.ok) << r.message << r.refusal;
  EXPECT_TRUE(lib.loaded);
  EXPECT_EQ(lib.path, path);
  EXPECT_EQ(lib.kitName, "ROCK.KBR");
  EXPECT_EQ(lib.tempo, 133);
  EXPECT_EQ(lib.divisions, 4);
  EXPECT_EQ(lib.beats, 3);
  EXPECT_EQ(lib.patternCount, 3);
  EXPECT_EQ(LibraryRow(lib, 0), "\t 1.\tStraight");
  EXPECT_EQ(LibraryRow(lib, 1), "\t 2.\tUntitled");
  EXPECT_EQ(LibraryRow(lib, 2), "\t 3.\tFill");
  EXPECT_EQ(LibraryTitle(path), "Librarian - drums.kvp");
}

TEST_F(LibraryTest, AFailedViewKeepsTheListedLibraryAndItsPath) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  const std::string notProject = dir.File("notes.kvp");
  ASSERT_TRUE(WriteFileAtomically(notProject, std::vector<std::uint8_t>{'M', 'Z', 1, 2, 3}));
  std::vector<std::uint8_t> cut = *ReadFileBytes(path, 1 << 20);
  // Takes a good file and cuts it one byte short of a full header, so that its length is all that
  // is wrong with it.
  cut.resize(kProjectHeaderBytes - 1);
  const std::string shortFile = dir.File("short.kvp");
  ASSERT_TRUE(WriteFileAtomically(shortFile, cut));
  const std::string zeroDivisions = WriteLibrary("zero-div.kvp", 0, 4, 120);
  const std::string zeroBeats = WriteLibrary("zero-beats.kvp", 4, 0, 120);
  // 16 x 5 = 80 steps, more than the 64 a pattern can hold.
  const std::string tooLong = WriteLibrary("too-long.kvp", 16, 5, 120);

  struct Case {
    std::string file;
    int message;
    bool refusal;
  };
  // A file that cannot be read as a project gives a message number and no refusal text; one with
  // an unusable measure gives the text and message 0.
  const Case cases[] = {
      {dir.File("missing.kvp"), kMessageFileNotFound, false},
      {notProject, kMessageNotProjectFile, false},
      {shortFile, kMessageNotProjectFile, false},
      {zeroDivisions, 0, true},
      {zeroBeats, 0, true},
      {tooLong, 0, true},
  };
  // All rounds use the same Library, so each failure has to leave the values of drums.kvp in place
  // for the next round as well.
  for (const Case& c : cases) {
    const auto r = ViewLibraryFile(lib, c.file);
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_EQ(r.message, c.message) << c.file;
    EXPECT_EQ(!r.refusal.empty(), c.refusal) << c.file;
    EXPECT_EQ(lib.path, path) << c.file;
    EXPECT_EQ(lib.patternCount, 3) << c.file;
    EXPECT_EQ(lib.divisions, 4) << c.file;
    EXPECT_EQ(lib.names[0], "Straight") << c.file;
  }
  EXPECT_NE(ViewLibraryFile(lib, zeroDivisions).refusal.find("0 divisions per beat"), std::string::npos);
}

TEST_F(LibraryTest, APathLongerThanTheOldBufferIsKept) {
  const std::string folder = dir.File(std::string(120, 'd'));
  std::filesystem::create_directory(folder);
  // The folder's 120 characters, the slash and the file name's 64 add 185 to the path of the
  // temporary folder.
  const std::string longPath = folder + "/" + std::string(60, 'n') + ".kvp";
  std::filesystem::copy_file(path, longPath);
  ASSERT_TRUE(ViewLibraryFile(lib, longPath).ok);
  EXPECT_EQ(lib.path, longPath);
  auto doc = WorkingDocument(1, 4, 3);
  // The import opens the file through lib.path, so a path that had been cut short would fail here
  // too.
  EXPECT_TRUE(ImportLibraryPattern(*doc, lib, 2, false).ok);
}

TEST_F(LibraryTest, ImportAndAuditionAreRefusedWithoutALibraryOrRoom) {
  auto doc = WorkingDocument(3);
  EXPECT_EQ(LibraryRefusal(lib, *doc), kMessageNoLibrary);
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  // 0 means that nothing stands in the way.
  EXPECT_EQ(LibraryRefusal(lib, *doc), 0);
  doc->patternCount = kMaxPatterns;
  EXPECT_EQ(LibraryRefusal(lib, *doc), kMessageLibraryFull);
}

TEST_F(LibraryTest, ImportWithTheSameMeasureAddsThePatternUnchangedAsTheNewLast) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  auto doc = WorkingDocument(2, 4, 3);
  EXPECT_FALSE(NeedsRecalculation(lib, *doc));
  const auto r = ImportLibraryPattern(*doc, lib, 0, false);
  ASSERT_TRUE(r.ok);
  // Slots 0 and 1 are taken, so the pattern goes to slot 2; the count rises from 2 to 3 and the
  // next number from 3 to 4.
  EXPECT_EQ(r.slot, 2);
  // The hit on line 0, step 0 comes through although the title follows its record in the file.
  EXPECT_EQ(HitsOf(*doc, 2), (Hits{{{0, 0}, 127}, {{7, 5}, 60}}));
  EXPECT_EQ(doc->Title(2), "Straight");
  EXPECT_EQ(doc->patternCount, 3);
  EXPECT_EQ(doc->nextPatternNumber, 4);
  EXPECT_TRUE(doc->modified);
  // The patterns already there are untouched.
  EXPECT_EQ(HitsOf(*doc, 1), (Hits{{{3, 3}, 90}}));
}

TEST_F(LibraryTest, ImportOfAPatternWithoutRecordsGivesAnEmptyUntitledPattern) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  auto doc = WorkingDocument(1, 4, 3);
  // Having no records is not a failure: the pattern is added and counted like any other.
  ASSERT_TRUE(ImportLibraryPattern(*doc, lib, 1, false).ok);
  EXPECT_TRUE(HitsOf(*doc, 1).empty());
  EXPECT_EQ(doc->Title(1), "Untitled");
  EXPECT_EQ(doc->patternCount, 2);
}

TEST(RecalculatePattern, StretchesOrSqueezesTheLibraryMeasureToTheDocuments) {
  struct Case {
    const char* name;
    int libDivisions, libBeats, docDivisions, docBeats;
    Hits before, after;
  };
  Hits twelve, twelveInSixteen;
  // Where step s of 12 lands among 16: s x 16 / 12, rounded down. Step 7 gives 112 / 12 = 9 and
  // step 11 gives 176 / 12 = 14.
  const int landing[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
  for (int s = 0; s < 12; ++s) {
    twelve[{4, s}] = s + 1;
    twelveInSixteen[{4, landing[s]}] = s + 1;
  }
  // A step is scaled by the document's steps over the library's and rounded down. From 64 steps to
  // 6, step 63 gives 378 / 64 = 5 and step 11 gives 66 / 64 = 1. From 32 to 16, steps 4 and 5 both
  // land on 2, where the loudness of step 5 is the one that stays.
  const Case cases[] = {
      {"12 steps into 16", 4, 3, 4, 4, twelve, twelveInSixteen},
      {"8 divisions into 4: the odd step wins",
       8,
       4,
       4,
       4,
       {{{2, 4}, 30}, {{2, 5}, 90}, {{2, 7}, 60}},
       {{{2, 2}, 90}, {{2, 3}, 60}}},
      {"4 divisions into 8: every other step",
       4,
       4,
       8,
       4,
       {{{0, 1}, 30}, {{0, 15}, 60}, {{24, 0}, 127}},
       {{{0, 2}, 30}, {{0, 30}, 60}, {{24, 0}, 127}}},
      {"16 x 4 into 2 x 3", 16, 4, 2, 3, {{{9, 63}, 5}, {{9, 11}, 7}}, {{{9, 5}, 5}, {{9, 1}, 7}}},
      {"the same measure", 8, 4, 8, 4, {{{1, 63}, 1}, {{1, 0}, 2}}, {{{1, 63}, 1}, {{1, 0}, 2}}},
  };
  for (const Case& c : cases) {
    // Slots 0 to 3 hold the marker hit, and slot 4, the first unused one, takes the pattern to be
    // recalculated.
    auto doc = WorkingDocument(4, c.docDivisions, c.docBeats);
    for (const auto& [at, v] : c.before) doc->store.Set(4, at.first, at.second, static_cast<std::uint8_t>(v));
    EXPECT_TRUE(RecalculatePattern(*doc, 4, c.libDivisions, c.libBeats)) << c.name;
    EXPECT_EQ(HitsOf(*doc, 4), c.after) << c.name;
    EXPECT_EQ(HitsOf(*doc, 3), (Hits{{{3, 3}, 90}})) << c.name;
  }
}

TEST(RecalculatePattern, NeverDividesByAMeasureWithoutSteps) {
  // The products are 0, 0, 0 and -12. For a library measure of no steps or fewer the call returns
  // false and leaves the hits where they were.
  const struct { int divisions, beats; } cases[] = {{0, 4}, {4, 0}, {0, 0}, {-4, 3}};
  for (const auto& c : cases) {
    auto doc = WorkingDocument(1, 4, 4);
    doc->store.Set(1, 2, 7, 60);
    EXPECT_FALSE(RecalculatePattern(*doc, 1, c.divisions, c.beats));
    EXPECT_EQ(HitsOf(*doc, 1), (Hits{{{2, 7}, 60}}));
  }
}

TEST_F(LibraryTest, ImportWithRecalculationPlacesTwelveStepsOnSixteen) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  auto doc = WorkingDocument(1, 4, 4);
  // The divisions are equal here; the difference between 3 and 4 beats alone calls for a
  // recalculation.
  EXPECT_TRUE(NeedsRecalculation(lib, *doc));
  ASSERT_TRUE(ImportLibraryPattern(*doc, lib, 2, true).ok);
  // Line 1, step 11 lands on 14; line 24, step 63 lies past the library's 12 steps and lands on
  // 63 x 16 / 12 = 84, past the pattern: it is dropped.
  EXPECT_EQ(HitsOf(*doc, 1), (Hits{{{1, 14}, 90}}));
  EXPECT_EQ(doc->Title(1), "Fill");
}

TEST_F(LibraryTest, AnImportStopsWhenTheFileCanNoLongerBeRead) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> replacement;  // empty: the file is removed
    int message;
  };
  const Case cases[] = {
      {"removed", {}, kMessageFileNotFound},
      {"replaced by another kind of file", {'R', 'I', 'F', 'F', 0, 0}, kMessageNotProjectFile},
  };
  for (const Case& c : cases) {
    // In the second round the file is already gone; remove() then returns false and does not
    // throw.
    std::filesystem::remove(path);
    if (!c.replacement.empty()) {
      ASSERT_TRUE(WriteFileAtomically(path, c.replacement));
    }
    auto doc = WorkingDocument(2, 4, 3);
    const auto r = ImportLibraryPattern(*doc, lib, 0, false);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(doc->patternCount, 2) << c.name;
    EXPECT_EQ(doc->nextPatternNumber, 3) << c.name;
    EXPECT_FALSE(doc->modified) << c.name;
    // Slot 2 is where the pattern would have gone, so it must show no trace of the attempt,
    // neither a title nor hits.
    EXPECT_EQ(doc->Title(2), "Untitled") << c.name;
    EXPECT_TRUE(HitsOf(*doc, 2).empty()) << c.name;
  }
}

TEST_F(LibraryTest, ASelectionOutsideTheLibraryImportsNothing) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  // The valid rows are 0 to 2: one value lies just below them, one just above and one far beyond.
  for (int selection : {-1, 3, 99}) {
    auto doc = WorkingDocument(2, 4, 3);
    const auto r = ImportLibraryPattern(*doc, lib, selection, false);
    EXPECT_FALSE(r.ok) << selection;
    // Such a selection fails without a message number, unlike a file that cannot be read.
    EXPECT_EQ(r.message, 0) << selection;
    EXPECT_EQ(doc->patternCount, 2) << selection;
    EXPECT_FALSE(doc->modified) << selection;
  }
}

TEST_F(LibraryTest, AnAuditionedSlotIsNotCountedAndIsEmptiedAfterwards) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  // The document's 8 x 4 differs from the library's 4 x 3, so a recalculation would move the hits
  // and be noticed.
  auto doc = WorkingDocument(2, 8, 4);
  const auto r = CopyLibraryPattern(*doc, lib, 2);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.slot, 2);
  // Played at the library's own timing: nothing is recalculated.
  EXPECT_EQ(HitsOf(*doc, 2), (Hits{{{24, 63}, 30}, {{1, 11}, 90}}));
  EXPECT_EQ(doc->patternCount, 2);
  EXPECT_FALSE(doc->modified);
  // The copy leaves the count at 2, so slot 2 still belongs to no pattern and can be emptied.
  ClearAuditionSlot(*doc, r.slot);
  EXPECT_TRUE(HitsOf(*doc, 2).empty());
}

TEST_F(LibraryTest, AnAuditionedSlotThatANewPatternTookKeepsItsHits) {
  ASSERT_TRUE(ViewLibraryFile(lib, path).ok);
  auto doc = WorkingDocument(2, 4, 3);
  const auto r = CopyLibraryPattern(*doc, lib, 0);
  ASSERT_TRUE(r.ok);
  // With the count at 3, slot 2 is a pattern of the document. Clearing it now would lose the
  // user's hits, so the call leaves everything there, the auditioned hits included.
  ++doc->patternCount;  // New pattern while the audition plays
  doc->store.Set(2, 9, 9, 60);
  ClearAuditionSlot(*doc, r.slot);
  EXPECT_EQ(HitsOf(*doc, 2), (Hits{{{0, 0}, 127}, {{7, 5}, 60}, {{9, 9}, 60}}));
}

TEST(AuditionTempo, KeepsTheLibraryTempoWithinTheProgramsRange) {
  // The range is 8 to 350. Both ends are kept as they are, 0 and -20 are raised to 8, and 1000 is
  // lowered to 350.
  const struct { int tempo, played; } cases[] = {{133, 133}, {8, 8}, {350, 350}, {0, 8}, {-20, 8}, {1000, 350}};
  for (const auto& c : cases) {
    Library lib;
    lib.tempo = static_cast<std::int16_t>(c.tempo);
    EXPECT_EQ(AuditionTempo(lib), c.played) << c.tempo;
  }
}

}  // namespace
}  // namespace kv
