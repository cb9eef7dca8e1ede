/*
 * Runs the kvtool program as a child process and checks its exit code, its standard output and its
 * standard error. The fixture sends both streams to files in a temporary folder of the test and
 * hands them back as text, which the tests search or parse as JSON. Input files come from the
 * program's own document, kit and conversion code or are put together byte by byte, and written
 * results are read back through the same code. The tests expect 0 for success, 2 for a file that
 * cannot be used and 64 for a bad command line.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "kit/kit_conversion.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program. Passing it on gives the child the test's
// environment, with the folders IsolateEnvironment has set.
extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
  // Exit codes run from 0 to 255, so -1 marks a tool that did not start, and a value above 1000
  // one ended by a signal: 1011 for signal 11.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A missing file and an empty one both give an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class KvtoolTest : public ::testing::Test {
 protected:
  ToolRun Kvtool(std::vector<std::string> args) {
    // The program's path goes in before any pointer is taken, because the insertion moves the
    // strings that argv points into.
    args.insert(args.begin(), KVTOOL_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Each run in a test overwrites these two files; the text is copied into the ToolRun, so
    // earlier results stay valid.
    const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens its output as files, not pipes: a pipe could fill up and block it while the
    // parent sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    // posix_spawn takes argv[0] as a path without searching PATH, and returns the error number
    // itself instead of -1.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash is never an exit code: keep it apart from every code the tool answers.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
  }

  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. Text
  // that is not an object gives an empty one, so the caller's own checks fail too.
  static QJsonObject ParseJson(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(json.isObject());
    return json.object();
  }

  static std::unique_ptr<kv::Document> StandardDocument() {
    auto doc = std::make_unique<kv::Document>();
    EXPECT_TRUE(kv::ReadKitFile(kv::StandardKitPath(), doc->kit));
    doc->SetKitName("standard");
    // Entry 25 is the last of the 26. The key map follows from the kit's keys, so it is rebuilt
    // after this change.
    doc->kit.SetKey(25, 0);
    kv::RebuildKeyMap(*doc);
    doc->patternCount = 1;
    doc->nextPatternNumber = 2;
    return doc;
  }

  // Patterns 0 and 2 with hits, 1 empty; a title and kit name with characters JSON must escape.
  static std::unique_ptr<kv::Document> SampleDocument() {
    auto doc = StandardDocument();
    // 0xE9 is é as a single Latin-1 byte; the space after it ends the hex escape.
    doc->SetKitName("Caf\xE9 \"Kit\"");
    doc->tempo = 140;
    doc->divisionsPerBeat = 16;
    doc->beatsPerMeasure = 4;
    doc->songVector[0] = 1;
    doc->songVector[1] = 3;
    doc->songVector[3] = 2;  // after the first 0: not part of the song
    doc->kit.SetName(4, "Tab\tName");
    doc->store.Set(0, 5, 2, 60);
    doc->store.Set(0, 0, 0, 127);
    doc->store.Set(2, 24, 63, 127);
    doc->SetTitle(0, "Back\\slash \x01");
    doc->SetTitle(2, "Fill");
    doc->patternCount = 3;
    return doc;
  }

  void WriteBytes(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(kv::WriteFileAtomically(path, bytes)); }

  kvtest::TempDir dir;
};

TEST_F(KvtoolTest, InfoShowsAFileWrittenByTheProgram) {
  const std::string path = dir.File("sample.kvp");
  ASSERT_TRUE(kv::WriteProjectFile(path, *SampleDocument()));
  const ToolRun run = Kvtool({"info", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const QJsonObject info = ParseJson(run.out);

  QStringList keys = info.keys();
  keys.sort();
  EXPECT_EQ(keys, QStringList({"beatsPerMeasure", "divisionsPerBeat", "kit", "kitName", "patternCount", "patterns",
                               "song", "tempo"}));
  // The one byte 0xE9 of the document has to come out as the character U+00E9 in UTF-8.
  EXPECT_EQ(info["kitName"].toString(), QString::fromUtf8("Caf\u00e9 \"Kit\""));
  EXPECT_EQ(info["tempo"].toInt(), 140);
  EXPECT_EQ(info["divisionsPerBeat"].toInt(), 16);
  EXPECT_EQ(info["beatsPerMeasure"].toInt(), 4);

  const QJsonArray kit = info["kit"].toArray();
  const auto standard = StandardDocument();
  ASSERT_EQ(kit.size(), 26);
  for (int i = 0; i < 26; ++i) {
    const QJsonObject entry = kit[i].toObject();
    EXPECT_EQ(entry.keys(), QStringList({"key", "name"}));
    EXPECT_EQ(entry["key"].toInt(), standard->kit.Key(i)) << i;
    if (i != 4) {
      EXPECT_EQ(entry["name"].toString().toStdString(), standard->kit.Name(i)) << i;
    }
  }
  EXPECT_EQ(kit[4].toObject()["name"].toString(), "Tab\tName");

  EXPECT_EQ(info["song"].toArray(), QJsonArray({1, 3}));
  EXPECT_EQ(info["patternCount"].toInt(), 3);
  const QJsonArray patterns = info["patterns"].toArray();
  ASSERT_EQ(patterns.size(), 3);
  EXPECT_EQ(patterns[0].toObject().keys(), QStringList({"hits", "number", "title"}));
  // Pattern numbers count from 1 while the store counts from 0, so index 2 is listed as number 3.
  EXPECT_EQ(patterns[0].toObject()["number"].toInt(), 1);
  EXPECT_EQ(patterns[0].toObject()["title"].toString(), "Back\\slash \x01");
  // File order: line by line, step by step.
  EXPECT_EQ(patterns[0].toObject()["hits"].toArray(), QJsonArray({QJsonArray({0, 0, 127}), QJsonArray({5, 2, 60})}));
  // Pattern 1 has no hits, so the file holds no record that could carry a title for it.
  EXPECT_EQ(patterns[1].toObject()["title"].toString(), "Untitled");
  EXPECT_EQ(patterns[1].toObject()["hits"].toArray(), QJsonArray());
  EXPECT_EQ(patterns[2].toObject()["number"].toInt(), 3);
  EXPECT_EQ(patterns[2].toObject()["hits"].toArray(), QJsonArray({QJsonArray({24, 63, 127})}));
}

TEST_F(KvtoolTest, InfoReadsAFileCutAnywhereAndNeverFails) {
  const Bytes full = kv::EncodeProjectFile(*SampleDocument());
  // The shortest length is 2, since a file of one byte or none is refused. The picked lengths lie
  // around field edges; from 660 on, every length is tried.
  std::vector<std::size_t> lengths = {2, 3, 17, 18, 19, 20, 100, 331, 332, 333, 633, 635, 636, 637, 639, 640, 641, 659};
  for (std::size_t n = 660; n <= full.size(); ++n) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string path = dir.File("cut.kvp");
    WriteBytes(path, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    const ToolRun run = Kvtool({"info", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject info = ParseJson(run.out);
    EXPECT_EQ(info["kit"].toArray().size(), 26);
    // The tempo's low byte is the 19th byte of the file. With 18 bytes the default of 100 stays;
    // with 19 the missing high byte counts as 0 and the tempo is already 140.
    EXPECT_EQ(info["tempo"].toInt(), n >= 19 ? 140 : 100);  // 140 fits the low byte alone
    const bool cutInHeader = n < kv::kProjectHeaderBytes;
    EXPECT_EQ(run.err.find("ends inside the header") != std::string::npos, cutInHeader) << run.err;
    // The ends of the header and of the record units: header, record + title, record, record + title.
    const bool onBoundary = n == 636 || n == 660 || n == 664 || n == full.size();
    // The header takes 636 bytes, the first hit of pattern 0 with its title 4 + 20, its second hit
    // 4, and the only hit of pattern 2 again 24, which makes 688. The empty pattern 1 adds
    // nothing. A change of the format moves the boundaries above, and this check shows it.
    ASSERT_EQ(full.size(), 688u);
    if (!cutInHeader) {
      // Lengths 661 to 663 end inside a record and are reported; 664 ends right after it and is
      // not.
      EXPECT_EQ(run.err.find("cut short") == std::string::npos, onBoundary) << run.err;
    }
  }
}

TEST_F(KvtoolTest, InfoSkipsRecordsOutsideTheStoreAndSaysSo) {
  Bytes file = kv::EncodeProjectFile(*StandardDocument());
  const Bytes title(kv::kTitleBytes, 0);
  // A record is pattern, line, step and velocity. Only the first record of a pattern is followed
  // by the title, so the later ones for pattern 0 stand alone.
  file.insert(file.end(), {0, 1, 2, 90});
  file.insert(file.end(), title.begin(), title.end());
  file.insert(file.end(), {0, 99, 2, 90});
  file.insert(file.end(), {0, 1, 2, 0});  // clears the hit written above
  file.insert(file.end(), {0, 3, 4, 30});
  file.insert(file.end(), {1, 0, 0, 60});
  file.insert(file.end(), title.begin(), title.end());
  // Two bytes are too few for a record of four and are reported as left over.
  file.insert(file.end(), {0xFF, 0xFF});
  const std::string path = dir.File("damaged.kvp");
  WriteBytes(path, file);
  const ToolRun run = Kvtool({"info", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("1 hit record(s)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 byte(s)"), std::string::npos) << run.err;
  const QJsonObject info = ParseJson(run.out);
  // The document was encoded with one pattern; the record for pattern 1 makes it two.
  EXPECT_EQ(info["patternCount"].toInt(), 2);
  const QJsonArray patterns = info["patterns"].toArray();
  ASSERT_EQ(patterns.size(), 2);
  EXPECT_EQ(patterns[0].toObject()["hits"].toArray(), QJsonArray({QJsonArray({3, 4, 30})}));
  EXPECT_EQ(patterns[0].toObject()["title"].toString(), "");
  EXPECT_EQ(patterns[1].toObject()["hits"].toArray(), QJsonArray({QJsonArray({0, 0, 60})}));
}

TEST_F(KvtoolTest, BadInputAnswers2AndNamesTheFile) {
  WriteBytes(dir.File("wrong.kvp"), {'M', 'Z', 0, 0});
  WriteBytes(dir.File("one.kvp"), {'K'});
  WriteBytes(dir.File("empty.kvp"), {});
  WriteBytes(dir.File("song.mid"), {'K', 'V'});
  std::filesystem::create_directory(dir.File("folder.kvp"));
  // The cases are wrong first bytes, too few bytes, none at all, a file with the letters K and V
  // but another extension, a folder, and a file that was not created.
  for (const char* name : {"wrong.kvp", "one.kvp", "empty.kvp", "song.mid", "folder.kvp", "missing.kvp"}) {
    const ToolRun run = Kvtool({"info", dir.File(name)});
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_NE(run.err.find(dir.File(name)), std::string::npos) << name << ": " << run.err;
  }
}

TEST_F(KvtoolTest, BadUsageAnswers64) {
  // This file exists and is valid, so a refusal below can come only from the command line.
  const std::string file = dir.File("x.kvp");
  ASSERT_TRUE(kv::WriteProjectFile(file, *StandardDocument()));
  // info takes exactly one file and convert three, so both too few and too many are tried. The
  // option --kit needs a value, whether after a space or after the equals sign.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"nosuchcommand"},
      {"info"},
      {"info", file, file},
      {"info", "--verbose", file},
      {"info", "-x", file},
      {"new"},
      {"new", file, "--kit"},
      {"new", file, "--kit="},
      {"new", file, "--colour", "red"},
      {"convert", file, file},
      {"convert", file, file, file, file},
  };
  for (const auto& args : cases) {
    const ToolRun run = Kvtool(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 64) << shown << run.err;
    EXPECT_NE(run.err, "") << shown;
  }
}

TEST_F(KvtoolTest, HelpAndVersionAnswerOnStandardOutputWithExit0) {
  const ToolRun dumpHelp = Kvtool({"dump", "--help"});
  const struct {
    std::vector<std::string> args;
    // Only the beginning is compared, which leaves the rest of the help and the version number
    // free to change.
    std::string starts;
  } cases[] = {
      {{"dump", "--help"}, "usage: kvtool dump FILE.mid [--json]\n\n"},
      {{"dump", "x.mid", "--json", "-h"}, "usage: kvtool dump FILE.mid [--json]\n\n"},
      {{"help", "dump"}, "usage: kvtool dump FILE.mid [--json]\n\n"},
      // An engine command: its help comes with the module that holds it.
      {{"play", "--help"}, "usage: kvtool play FILE.kvp "},
      {{"--help"}, "usage:\n  kvtool convert "},
      {{"--version"}, "kvtool (Kelvorama Professional) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const ToolRun run = Kvtool(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // Both ways of asking must give the same text. The file x.mid above does not exist, so help is
  // answered without opening it.
  EXPECT_EQ(Kvtool({"help", "dump"}).out, dumpHelp.out);
  for (const char* command : {"devices", "play", "render"})
    EXPECT_NE(Kvtool({"--help"}).out.find(std::string("  kvtool ") + command + " "), std::string::npos) << command;
}

TEST_F(KvtoolTest, HelpAfterTheEndOfOptionsIsAnArgument) {
  // After the double dash the word is a file name. No such file exists, hence exit code 2 and a
  // message that names it, not the help text with 0.
  const ToolRun info = Kvtool({"info", "--", "--help"});
  EXPECT_EQ(info.exitCode, 2) << info.err;
  EXPECT_NE(info.err.find("--help: "), std::string::npos) << info.err;
  const ToolRun unknown = Kvtool({"help", "nosuchcommand"});
  EXPECT_EQ(unknown.exitCode, 64);
  EXPECT_NE(unknown.err.find("unknown command \"nosuchcommand\""), std::string::npos) << unknown.err;
}

TEST_F(KvtoolTest, NewWritesAnEmptyDocumentWithTheStandardKit) {
  const std::string path = dir.File("new.kvp");
  const ToolRun run = Kvtool({"new", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto expected = StandardDocument();
  // The expected bytes pass through the program's own NewDocument, so the tool must write exactly
  // what the program encodes for a new document.
  kv::NewDocument(*expected);
  EXPECT_EQ(kv::ReadFileBytes(path, 1 << 20), kv::EncodeProjectFile(*expected));

  const QJsonObject info = ParseJson(Kvtool({"info", path}).out);
  EXPECT_EQ(info["kitName"].toString(), "standard");
  EXPECT_EQ(info["divisionsPerBeat"].toInt(), 8);
  EXPECT_EQ(info["patternCount"].toInt(), 1);
}

TEST_F(KvtoolTest, NewTakesItsKitFromAKitFile) {
  kv::DrumKit kit;
  // Each entry gets its own name and key, K0 with 50 up to K25 with 75, so a shifted or swapped
  // entry would show.
  for (int i = 0; i < kv::kKitEntries; ++i) {
    kit.SetName(i, "K" + std::to_string(i));
    kit.SetKey(i, static_cast<std::int16_t>(50 + i));
  }
  const auto kitBytes = kit.Encode();
  WriteBytes(dir.File("ROCK.KBR"), Bytes(kitBytes.begin(), kitBytes.end()));
  const std::string path = dir.File("rock.kvp");
  const ToolRun run = Kvtool({"new", path, "--kit", dir.File("ROCK.KBR")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto doc = std::make_unique<kv::Document>();
  ASSERT_TRUE(kv::ReadProjectFile(path, *doc).ok);
  EXPECT_EQ(doc->KitName(), "ROCK.KBR");
  EXPECT_EQ(doc->kit.Encode(), kitBytes);

  // This run also covers the form with the equals sign. A kit that cannot be read must leave no
  // output file behind.
  const ToolRun missing = Kvtool({"new", dir.File("other.kvp"), "--kit=" + dir.File("missing.kbr")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("missing.kbr"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.kvp")));
}

TEST_F(KvtoolTest, ConvertAppliesASavedConversionFile) {
  auto doc = SampleDocument();
  doc->store.Set(0, 9, 1, 30);
  const std::string in = dir.File("in.kvp");
  ASSERT_TRUE(kv::WriteProjectFile(in, *doc));

  kv::ConversionState state;
  for (int i = 0; i < kv::kKitEntries; ++i) {
    state.destinationKit.SetName(i, "D" + std::to_string(i));
    state.destinationKit.SetKey(i, static_cast<std::int16_t>(70 - i));
  }
  const std::string dest = "TR808.KBR";
  // Copies the nine characters and the terminating zero.
  std::memcpy(state.destinationKitName.data(), dest.c_str(), dest.size() + 1);
  state.map[0] = 7;
  state.map[9] = 7;  // the higher line decides line 7
  state.map[5] = 6;
  state.map[6] = 5;
  const std::string map = dir.File("gm.cnv");
  ASSERT_TRUE(kv::SaveConversionFile(state, map));

  const std::string out = dir.File("out.kvp");
  const ToolRun run = Kvtool({"convert", in, map, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto converted = std::make_unique<kv::Document>();
  ASSERT_TRUE(kv::ReadProjectFile(out, *converted).ok);
  EXPECT_EQ(converted->KitName(), "TR808.KBR");
  EXPECT_EQ(converted->kit.Name(3), "D3");
  EXPECT_EQ(converted->kit.Key(3), 67);
  EXPECT_EQ(converted->store.Get(0, 7, 1), 30);
  EXPECT_EQ(converted->store.Get(0, 7, 0), 0);
  EXPECT_EQ(converted->store.Get(0, 0, 0), 0);
  EXPECT_EQ(converted->store.Get(0, 6, 2), 60);
  EXPECT_EQ(converted->store.Get(2, 24, 63), 127);
  EXPECT_EQ(converted->Title(2), "Fill");
  EXPECT_EQ(converted->tempo, 140);
}

TEST_F(KvtoolTest, ConvertRefusesConversionFilesItCannotUse) {
  const std::string in = dir.File("in.kvp");
  ASSERT_TRUE(kv::WriteProjectFile(in, *SampleDocument()));
  const auto image = kv::EncodeConversionFile(kv::ConversionState{});
  WriteBytes(dir.File("short.cnv"), Bytes(image.begin(), image.begin() + 200));
  const std::string out = dir.File("out.kvp");
  struct Case {
    std::string in, map, out;
  };
  const Case cases[] = {
      {in, dir.File("short.cnv"), out},
      {in, dir.File("missing.cnv"), out},
      {dir.File("missing.kvp"), dir.File("short.cnv"), out},
  };
  for (const auto& c : cases) {
    const ToolRun run = Kvtool({"convert", c.in, c.map, c.out});
    EXPECT_EQ(run.exitCode, 2) << c.map;
    // The cases share one output path, and none of them may create it.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.map;
  }
  WriteBytes(dir.File("ok.cnv"), Bytes(image.begin(), image.end()));
  // The conversion file is whole this time, so only the missing output folder can cause the
  // failure.
  const ToolRun unwritable = Kvtool({"convert", in, dir.File("ok.cnv"), dir.File("no/such/folder/out.kvp")});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.err.find("out.kvp"), std::string::npos);
}

}  // namespace
