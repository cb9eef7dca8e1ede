// kvtool relayout, run as the user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// Runs the built kvtool through the shell and checks what its relayout command leaves behind: exit
// code, error text and output file. SetUp writes a small two-pattern project into the temp
// directory, Run starts the tool on it and hands back a ToolRun, and ReadBack loads the result so
// that hits can be compared step by step. Input and output meet only as files, so nothing in
// memory is shared with the tool.
struct ToolRun {
  int exitCode = -1;
  std::string errors;
};

class RelayoutToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto doc = std::make_unique<Document>();
    doc->patternCount = 2;
    doc->nextPatternNumber = 3;
    doc->store.Set(0, 0, 5, 40);
    doc->store.Set(0, 3, 31, 50);
    doc->store.Set(1, 24, 10, 30);
    // Neighbouring steps on one line: they stay apart on a finer grid and collide when the steps
    // are halved.
    doc->store.Set(1, 24, 11, 90);
    doc->SetTitle(1, "Groove");
    input = dir.File("in.kvp");
    ASSERT_TRUE(WriteProjectFile(input, *doc));
  }

  // The shell splits the arguments and handles quotes, so '' reaches the tool as an empty value.
  // Standard error goes to a file that each run overwrites. A tool that did not exit normally
  // gives -1, which no test expects.
  ToolRun Run(const std::string& arguments) const {
    const std::string errors = dir.File("stderr.txt");
    const std::string command = std::string(KVTOOL_PATH) + " relayout " + arguments + " 2>" + errors;
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    return run;
  }

  std::unique_ptr<Document> ReadBack(const std::string& path) const {
    auto doc = std::make_unique<Document>();
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ReadProjectFile(path, *doc).ok) << path;
    return doc;
  }

  kvtest::TempDir dir;
  std::string input;
};

TEST_F(RelayoutToolTest, ReLaysEveryPatternOntoTheNewGridAndKeepsTheTitles) {
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run(input + " " + out + " --div 16 --beats 4");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  EXPECT_EQ(doc->divisionsPerBeat, 16);
  EXPECT_EQ(doc->beatsPerMeasure, 4);
  // From 32 steps to 64 each step number doubles: 5 becomes 10, 31 becomes 62.
  EXPECT_EQ(doc->store.Get(0, 0, 10), 40);
  EXPECT_EQ(doc->store.Get(0, 3, 62), 50);
  EXPECT_EQ(doc->store.Get(1, 24, 20), 30);
  EXPECT_EQ(doc->store.Get(1, 24, 22), 90);
  EXPECT_EQ(doc->store.Get(0, 0, 5), 0);
  EXPECT_EQ(doc->Title(1), "Groove");
}

TEST_F(RelayoutToolTest, MergedHitsAreWrittenAsTheDialogDoesAndReported) {
  const std::string out = dir.File("out.kvp");
  const ToolRun run = Run(input + " " + out + " --div=4 --beats=4");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto doc = ReadBack(out);
  // 10 and 11 of 32 steps both fall on step 5 of 16: the later one wins.
  EXPECT_EQ(doc->store.Get(1, 24, 5), 90);
  // Halving rounds down: 5 becomes 2 and 31 becomes 15.
  EXPECT_EQ(doc->store.Get(0, 0, 2), 40);
  EXPECT_EQ(doc->store.Get(0, 3, 15), 50);
  EXPECT_NE(run.errors.find("1 hit(s)"), std::string::npos) << run.errors;
}

TEST_F(RelayoutToolTest, BadArgumentsAnswerUsageOrBadInputAndWriteNothing) {
  struct Case {
    std::string arguments;
    int exitCode;
    const char* says;
  };
  const std::string out = dir.File("out.kvp");
  // Exit code 64 stands for a missing, surplus or unknown argument, 2 for a complete command line
  // with a value or file that is refused.
  const Case cases[] = {
      {input + " " + out, 64, "--div"},
      {input + " " + out + " --div 16", 64, "--beats"},
      {input + " --div 16 --beats 4", 64, "missing argument"},
      {input + " " + out + " extra --div 16 --beats 4", 64, "too many"},
      {input + " " + out + " --div 16 --beats 4 --swing 3", 64, "unknown option"},
      {input + " " + out + " --div 9 --beats 4", 2, "divisions per beat must be one of 2, 3, 4, 5, 6, 7, 8, 12, 16"},
      {input + " " + out + " --div 0 --beats 4", 2, "divisions per beat"},
      {input + " " + out + " --div abc --beats 4", 2, "divisions per beat"},
      {input + " " + out + " --div 16 --beats 5", 2, "beats per measure must be one of 3, 4"},
      {input + " " + out + " --div 16 --beats ''", 2, "beats per measure"},
      {dir.File("missing.kvp") + " " + out + " --div 16 --beats 4", 2, "missing.kvp"},
      {dir.File("in.txt") + " " + out + " --div 16 --beats 4", 2, ".kvp"},
      {input + " " + dir.File("no/such/out.kvp") + " --div 16 --beats 4", 2, "cannot be written"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.arguments << "\n" << run.errors;
    // All cases share this path, so a file left by one would fail the later ones too.
    EXPECT_FALSE(ReadFileBytes(out, 1).has_value()) << c.arguments;
  }
}

}  // namespace
}  // namespace kv
