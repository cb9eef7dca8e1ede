// Every file of the shared SMF corpus through the built `kvtool import`, as a user would run it on
// a drum track (channel 10) and on a melody track (channel 1): it either imports, writing a project
// file that opens again, or says why not with exit code 2 and writes nothing. No crash, no other
// exit code, no hang (each run has a time limit). Prints the table of results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr auto kTimeLimit = std::chrono::seconds(20);

fs::path CorpusDir() {
  return fs::path(kvtest::SourceDir()) / ".." / "shared" / "smf-corpus";
}

struct Run {
  bool timedOut = false;
  int status = 0;  // as waitpid gives it
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Run RunKvtool(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  std::string program = KVTOOL_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Run run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (;;) {
    const pid_t done = ::waitpid(pid, &run.status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &run.status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.err = Slurp(errPath);
  return run;
}

// One import: "imported, N patterns with hits" or "refused: <kvtool's reason>"; a failure of the test otherwise.
std::string ImportResultText(const fs::path& file, int channel, const kvtest::TempDir& work) {
  const std::string out = work.File("out.kvp");
  fs::remove(out);
  const Run run = RunKvtool({"import", file.string(), out, "--from", "1", "--to", "99", "--channel",
                             std::to_string(channel), "--drop-unknown"},
                            work.File("err.txt"));
  if (run.timedOut) {
    ADD_FAILURE() << file << " channel " << channel << ": no answer within the time limit";
    return "HANG";
  }
  if (WIFSIGNALED(run.status)) {
    ADD_FAILURE() << file << " channel " << channel << ": killed by signal " << WTERMSIG(run.status) << "\n" << run.err;
    return "CRASH";
  }
  const int code = WEXITSTATUS(run.status);
  if (code == 0) {
    auto doc = std::make_unique<Document>();
    const ProjectReadResult read = ReadProjectFile(out, *doc);
    EXPECT_TRUE(read.ok && read.headerComplete && read.skippedRecords == 0 && read.droppedBytes == 0)
        << file << ": the project file written does not read back";
    const auto bytes = ReadFileBytes(out, kMaxProjectFileBytes);
    std::set<int> patterns;
    for (const ProjectHitRecord& r : ReadProjectRecords(bytes ? *bytes : std::vector<std::uint8_t>{}))
      patterns.insert(r.pattern);
    return "imported, " + std::to_string(patterns.size()) + " patterns with hits";
  }
  if (code == 2) {
    EXPECT_FALSE(fs::exists(out)) << file << ": a refused import wrote a file";
    // "kvtool: <file>: <reason>", the reason on one line for the user.
    const std::string prefix = "kvtool: " + file.string() + ": ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << file << ": unclear message: " << run.err;
    std::string reason = run.err.size() > prefix.size() ? run.err.substr(prefix.size()) : run.err;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    EXPECT_FALSE(reason.empty()) << file;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << file << ": " << reason;
    return "refused: " + reason;
  }
  ADD_FAILURE() << file << " channel " << channel << ": exit code " << code << "\n" << run.err;
  return "EXIT " + std::to_string(code);
}

TEST(SmfCorpusImport, EveryFileImportsOrIsRefusedClearly) {
  if (!fs::is_directory(CorpusDir())) GTEST_FAIL() << "no shared SMF corpus at " << CorpusDir();
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(CorpusDir()))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  kvtest::TempDir work;
  std::string table = "file\tchannel 10\tchannel 1\n";
  int imported = 0;
  for (const fs::path& file : files) {
    const std::string drums = ImportResultText(file, 10, work);
    const std::string melody = ImportResultText(file, 1, work);
    if (drums.rfind("imported", 0) == 0) ++imported;
    table += fs::relative(file, CorpusDir()).string() + "\t" + drums + "\t" + melody + "\n";
  }
  std::printf("%s", table.c_str());
  if (const char* save = std::getenv("KV_CORPUS_TABLE")) std::ofstream(save) << table;
  // Most of the corpus is good MIDI: an import that refused everything would pass the loop above.
  EXPECT_GT(imported, static_cast<int>(files.size()) / 2);
}

}  // namespace
}  // namespace kv
