/*
 * Runs the New, Open, Save and Save As commands on a document without any window and checks the
 * state they leave. The commands share the pattern counters, the modified flag and the current
 * file name and path, and the frame caption is built from that name. A successful command updates
 * these together, while a failed one has to leave them as they were. Real files are written to a
 * temporary folder and read back to see what was stored.
 */
#include "document/file_commands_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// Starts each test with the standard kit, a key map that matches it and one pattern in use. The
// document is held on the heap, and nextPatternNumber is one more than patternCount, a relation
// the commands are expected to keep.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<Document>();
    // A failed assertion here makes the test framework skip the test body, so no test runs on a
    // document without its kit.
    ASSERT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
    doc->SetKitName("standard");
    RebuildKeyMap(*doc);
    doc->patternCount = 1;
    doc->nextPatternNumber = 2;
  }
  std::unique_ptr<Document> doc;
  kvtest::TempDir dir;
};

TEST_F(FileCommandsTest, NewEmptiesEveryPatternInUseAndKeepsKitTempoAndBeats) {
  doc->patternCount = 3;
  doc->nextPatternNumber = 4;
  doc->store.Set(2, 24, 63, 127);
  doc->store.Set(0, 0, 0, 90);
  doc->SetTitle(1, "Verse");
  doc->songVector[0] = 2;
  doc->tempo = 140;
  doc->beatsPerMeasure = 3;
  doc->divisionsPerBeat = 16;
  doc->modified = true;
  doc->currentPattern.store(2);
  doc->currentFileName = "a.kvp";
  doc->currentFilePath = "/x/a.kvp";
  // The encoded table holds names and keys together, so one comparison after the command covers
  // the whole kit.
  const auto kit = doc->kit.Encode();

  NewDocument(*doc);

  EXPECT_EQ(doc->patternCount, 1);
  EXPECT_EQ(doc->nextPatternNumber, 2);
  EXPECT_EQ(doc->currentPattern.load(), 0);
  EXPECT_FALSE(doc->modified);
  // Divisions go back to 8 from 16, unlike the beats and the tempo, which stay as the user set
  // them.
  EXPECT_EQ(doc->divisionsPerBeat, 8);
  EXPECT_EQ(doc->beatsPerMeasure, 3);
  EXPECT_EQ(doc->tempo, 140);
  EXPECT_EQ(doc->kit.Encode(), kit);
  EXPECT_EQ(doc->KitName(), "standard");
  for (int p = 0; p < 3; ++p) EXPECT_FALSE(doc->store.PatternHasHits(p)) << p;
  EXPECT_EQ(doc->Title(1), "Untitled");
  EXPECT_EQ(SongLength(*doc), 0);
  EXPECT_TRUE(doc->currentFileName.empty());
  EXPECT_TRUE(doc->currentFilePath.empty());
  EXPECT_EQ(FrameCaptionText(*doc), "Kelvorama Professional  - <untitled>");
}

TEST_F(FileCommandsTest, OpenSetsTheCountersTheFileAndClearsModified) {
  auto saved = std::make_unique<Document>();
  saved->store.Set(4, 2, 2, 60);
  saved->patternCount = 6;  // pattern 5 is empty: the file holds five patterns
  saved->kit.SetKey(7, 50);
  const std::string path = dir.File("five.kvp");
  ASSERT_TRUE(WriteProjectFile(path, *saved));

  doc->modified = true;
  const ProjectReadResult r = OpenProject(path, *doc);
  ASSERT_TRUE(r.ok);
  // The highest pattern with a hit is 4, counted from 0, which gives five patterns and 6 as the
  // next number.
  EXPECT_EQ(doc->patternCount, 5);
  EXPECT_EQ(doc->nextPatternNumber, 6);
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(doc->currentFileName, "five.kvp");
  EXPECT_EQ(doc->currentFilePath, path);
  // The lookup goes through the key map and not the kit, so the map has to follow the kit that was
  // read.
  EXPECT_EQ(doc->LineForKey(50), 7);
  EXPECT_EQ(FrameCaptionText(*doc), "Kelvorama Professional  - five.kvp");
  EXPECT_EQ(SaveChangesQuestionText(*doc), "Save changes to  five.kvp?");
}

TEST_F(FileCommandsTest, AFailedOpenKeepsTheDocumentAndItsFile) {
  doc->currentFileName = "mine.kvp";
  doc->currentFilePath = dir.File("mine.kvp");
  doc->modified = true;
  const ProjectReadResult r = OpenProject(dir.File("missing.kvp"), *doc);
  EXPECT_FALSE(r.ok);
  // Message 1 is the text for a file that was not found.
  EXPECT_EQ(r.message, 1);
  EXPECT_EQ(doc->currentFileName, "mine.kvp");
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(doc->patternCount, 1);
}

TEST_F(FileCommandsTest, SaveAfterOpenWritesWhereTheFileWasOpenedFrom) {
  std::filesystem::create_directory(dir.File("songs"));
  const std::string path = dir.File("songs/tune.kvp");
  ASSERT_TRUE(WriteProjectFile(path, *doc));
  ASSERT_TRUE(OpenProject(path, *doc).ok);
  // The program's current folder has nothing to do with where Save writes.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  doc->store.Set(0, 3, 3, 90);
  doc->modified = true;
  const bool saved = SaveProject(*doc);
  // The folder belongs to the whole process, so it is restored before the assertion below, which
  // would leave the function on failure.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(doc->modified);
  EXPECT_FALSE(std::filesystem::exists(dir.File("tune.kvp")));
  auto back = std::make_unique<Document>();
  ASSERT_TRUE(ReadProjectFile(path, *back).ok);
  EXPECT_EQ(back->store.Get(0, 3, 3), 90);
}

TEST_F(FileCommandsTest, AFailedSaveKeepsModifiedAndTheFileName) {
  doc->modified = true;
  EXPECT_FALSE(SaveProject(*doc));  // no file yet: the frame runs Save As instead
  EXPECT_TRUE(doc->modified);

  const std::string bad = dir.File("no/such/folder/x.kvp");
  EXPECT_FALSE(SaveProjectAs(*doc, bad));
  EXPECT_TRUE(doc->modified);
  // The name and path are taken over after a successful write, so a failed Save As does not tie
  // the document to a file that does not exist.
  EXPECT_TRUE(doc->currentFileName.empty());

  const std::string good = dir.File("x.kvp");
  ASSERT_TRUE(SaveProjectAs(*doc, good));
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(doc->currentFileName, "x.kvp");
  EXPECT_EQ(doc->currentFilePath, good);
}

}  // namespace
}  // namespace kv
