// The program under the tests' own session manager as a process of its own: the announce the
// manager receives from it, open of a new and of an existing session, save, the window, SIGTERM,
// and a session that outlives a killed editor.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tests/sessions/fake_nsm_server.h"
#include "tests/sessions/session_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs the editor as a child process that finds the fake manager through NSM_URL. The fixture
// prepares a config folder and a session folder, and StartInSession carries the child from its
// start through the announce to the answer to open. Each test then sends requests through the
// manager, takes the messages that come back and compares the project on disk with bytes it noted
// earlier. Messages from the manager, files in the shared folders and the child's exit state are
// what the tests judge by, since the child's document is out of their reach.
constexpr const char* kClientId = "Kelvorama Professional.nPROC";

class NsmProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config = kvtest::EditorConfigFolder(root.path());
    // Creates just the parent folder. projectPath below it has no extension and is not created
    // here, so the first open meets a new session.
    fs::create_directories(root.File("session"));
    projectPath = root.File("session/") + kClientId;
  }
  // Starts `program` under the manager and takes it through announce and open; the open's answer.
  std::optional<kvtest::NsmMessage> StartInSession(const char* program,
                                                   const std::map<std::string, std::string>& env = {}) {
    // The caller's variables are copied first and NSM_URL is set last, so a value passed in env
    // cannot lead the child to another manager.
    std::map<std::string, std::string> all = env;
    all["NSM_URL"] = manager.Url();
    // A second call replaces the editor of the first. The session test that calls it twice kills
    // the first child before that, so two children do not work on the same project.
    editor = std::make_unique<kvtest::ChildEditor>(program, QStringList{}, config, all);
    if (!editor->Started()) return std::nullopt;
    const auto announce = manager.Take("/nsm/server/announce");
    if (!announce) return std::nullopt;
    // The announce carries three strings and then three integers: index 2 is the executable's name
    // and index 5 the process number. Both are kept because the message itself is gone after this
    // call.
    announcedPid = announce->I(5);
    announcedExecutable = announce->S(2);
    manager.AcceptAnnounce();
    manager.Open(projectPath, "session", kClientId);
    return manager.TakeAnswer("/nsm/client/open");
  }
  // The path sent with open has no extension; the program adds .kvp. Checks on disk have to use
  // this path and not projectPath.
  std::string Project() const { return projectPath + ".kvp"; }

  kvtest::TempDir root;
  std::string config;
  std::string projectPath;
  kvtest::FakeNsmServer manager;
  // Declared after root and manager, so it is destroyed before them: the folders and the manager
  // still exist while the child's object goes.
  std::unique_ptr<kvtest::ChildEditor> editor;
  int announcedPid = 0;
  std::string announcedExecutable;
};

TEST_F(NsmProcessTest, TheProgramJoinsANewSessionSavesShowsHidesAndEndsOnSigterm) {
  const auto open = StartInSession(KV_KVPRO);
  ASSERT_TRUE(open) << editor->Output();
  EXPECT_EQ(open->path, "/reply");
  EXPECT_EQ(announcedPid, editor->Pid());
  EXPECT_EQ(announcedExecutable, KV_KVPRO) << "the name it was started by";
  EXPECT_TRUE(fs::is_regular_file(Project()));
  manager.ShowGui();
  EXPECT_TRUE(manager.Take("/nsm/client/gui_is_shown"));
  manager.HideGui();
  EXPECT_TRUE(manager.Take("/nsm/client/gui_is_hidden"));
  manager.Save();
  EXPECT_TRUE(manager.Take("/reply", "/nsm/client/save"));
  ASSERT_TRUE(editor->Terminate(10000)) << "SIGTERM did not end it: " << editor->Output();
  EXPECT_TRUE(editor->ExitedNormally());
  EXPECT_EQ(editor->ExitCode(), 0);
}

TEST_F(NsmProcessTest, SigtermEndsAnEditorWithUnsavedChangesAtOnceWithoutAQuestion) {
  const auto open = StartInSession(
      KV_EDITOR_CHILD,
      {{"KVTEST_EDIT_WHEN", "file"}, {"KVTEST_HITS", "1,1;2,2"}, {"KVTEST_EXPECTED", root.File("expected.kvp")}});
  ASSERT_TRUE(open) << editor->Output();
  ASSERT_TRUE(manager.Take("/nsm/client/is_dirty")) << editor->Output();
  ASSERT_TRUE(kvtest::WaitForCopy(config, editor->Pid())) << "the autosave keeps a copy meanwhile";
  // Taken after is_dirty and the autosave copy have been seen, so the edit exists in the child but
  // not in this file. The same bytes after the exit show that SIGTERM did not save.
  const auto saved = ReadFileBytes(Project(), 1 << 20);
  // A question about unsaved changes would wait for an answer no one gives, offscreen.
  ASSERT_TRUE(editor->Terminate(10000)) << "SIGTERM did not end it at once: " << editor->Output();
  EXPECT_TRUE(editor->ExitedNormally()) << "it ended by itself, not by the signal";
  EXPECT_EQ(editor->ExitCode(), 0);
  EXPECT_EQ(ReadFileBytes(Project(), 1 << 20), saved) << "the unsaved changes are not saved by the end";
  EXPECT_TRUE(kvtest::PairsIn(config).empty()) << "a clean end leaves no copy to recover";
}

TEST_F(NsmProcessTest, HitsSavedThroughTheSessionAreInItsProjectAfterTheEditorIsKilled) {
  const std::string expectedFile = root.File("expected.kvp");
  ASSERT_TRUE(StartInSession(
      KV_EDITOR_CHILD,
      {{"KVTEST_EDIT_WHEN", "file"}, {"KVTEST_HITS", "0,0;5,3;9,9"}, {"KVTEST_EXPECTED", expectedFile}}));
  // The hits are drawn in the other process, so the test waits for the file the child leaves for
  // it. A save sent earlier could catch the project before the hits.
  ASSERT_TRUE(kvtest::WaitUntil([&] { return fs::exists(expectedFile); })) << editor->Output();
  const auto drawn = ReadFileBytes(expectedFile, 1 << 20);
  manager.Save();
  ASSERT_TRUE(manager.Take("/reply", "/nsm/client/save"));
  EXPECT_EQ(ReadFileBytes(Project(), 1 << 20), drawn);
  ASSERT_TRUE(manager.Take("/nsm/client/is_clean"));
  // The answer to save and the removal of the copy are separate events in another process, so the
  // removal is waited for and not checked once.
  ASSERT_TRUE(kvtest::WaitUntil([&] { return kvtest::PairsIn(config).empty(); })) << "saved: no copy left";
  // After this the first editor can write nothing more; what the next start loads is what the save
  // left on disk.
  editor->Kill();

  // The session loads again: the same program, the same project.
  const auto open = StartInSession(KV_KVPRO);
  ASSERT_TRUE(open) << editor->Output();
  EXPECT_EQ(open->path, "/reply");
  // Saving straight after the load, with no edit between, makes the second program write out what
  // it read. Equal bytes show that a load and a save lose nothing.
  manager.Save();
  ASSERT_TRUE(manager.Take("/reply", "/nsm/client/save"));
  EXPECT_EQ(ReadFileBytes(Project(), 1 << 20), drawn) << "what was saved is what the project holds";
  auto held = std::make_unique<Document>();
  ASSERT_TRUE(ReadProjectFile(Project(), *held).ok);
  EXPECT_EQ(held->store.Get(0, 5, 3), 127);
  EXPECT_EQ(held->store.Get(0, 9, 9), 127);
}

}  // namespace
}  // namespace kv
