// Telling a PipeWire desktop: the socket libpipewire would connect to, found from the same
// variables, and a server listening on it (not a file a crashed server left).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipewire_hint.h"
#include "tests/engine/listening_socket.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets variables (unsets those given null) and puts them back as they were when it ends.
class ScopedEnvironment {
 public:
  // Each old value is read just before its variable is overwritten, so a variable should be named
  // only once in the list.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      // Copied into a string, because the pointer from getenv may not outlive the next change to
      // the variable. An empty optional means it was not set, which differs from set but empty.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Put(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) Put(name, value ? value->c_str() : nullptr);
  }

 private:
  // Null removes the variable, while "" sets it to an empty value; the path cases below use both.
  static void Put(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PipeWireSocketPath, FollowsTheVariablesLibpipewireReads) {
  struct Case {
    const char* remote;
    const char* pipewireRuntime;
    const char* xdgRuntime;
    const char* userProfile;
    const char* path;
  };
  // An absolute remote is taken as it is. Otherwise the remote's name, or pipewire-0 if it is
  // unset or empty, is joined to the first directory given, in the order PIPEWIRE_RUNTIME_DIR,
  // XDG_RUNTIME_DIR, USERPROFILE. An empty directory is passed over, and with none at all the path
  // is empty.
  for (const Case c : {Case{nullptr, nullptr, "/run/user/1000", nullptr, "/run/user/1000/pipewire-0"},
                       Case{"pipewire-1", nullptr, "/run/user/1000", nullptr, "/run/user/1000/pipewire-1"},
                       Case{"", nullptr, "/run/user/1000", nullptr, "/run/user/1000/pipewire-0"},
                       Case{"/srv/audio/socket", "/pw", "/run/user/1000", nullptr, "/srv/audio/socket"},
                       Case{nullptr, "/pw", "/run/user/1000", "/home/w", "/pw/pipewire-0"},
                       Case{nullptr, "", "/run/user/1000", nullptr, "/run/user/1000/pipewire-0"},
                       Case{nullptr, nullptr, nullptr, "/home/w", "/home/w/pipewire-0"},
                       Case{nullptr, nullptr, nullptr, nullptr, ""}}) {
    // Lives for one round of the loop and also unsets what a case leaves null, so the session
    // running the tests cannot influence the result.
    const ScopedEnvironment env{{"PIPEWIRE_REMOTE", c.remote},
                                {"PIPEWIRE_RUNTIME_DIR", c.pipewireRuntime},
                                {"XDG_RUNTIME_DIR", c.xdgRuntime},
                                {"USERPROFILE", c.userProfile}};
    EXPECT_EQ(kv::PipeWireSocketPath(), c.path)
        << "remote " << (c.remote ? c.remote : "-") << ", runtime " << (c.pipewireRuntime ? c.pipewireRuntime : "-")
        << ", xdg " << (c.xdgRuntime ? c.xdgRuntime : "-");
  }
}

TEST(PipeWireRunning, OnlyWhileAServerListensOnTheSocket) {
  kvtest::TempDir dir;
  // PIPEWIRE_RUNTIME_DIR comes before XDG_RUNTIME_DIR, so the search stays in the temporary
  // directory even on a desktop with PipeWire running.
  const ScopedEnvironment env{{"PIPEWIRE_REMOTE", nullptr}, {"PIPEWIRE_RUNTIME_DIR", dir.path().c_str()}};
  const std::string path = dir.File("pipewire-0");
  EXPECT_FALSE(kv::PipeWireRunning()) << "no socket";
  std::ofstream(path) << "not a socket";
  EXPECT_FALSE(kv::PipeWireRunning()) << "a plain file";
  // The plain file has to go first, as bind fails on a path that already exists.
  std::filesystem::remove(path);
  {
    kvtest::ListeningSocket server(path);
    ASSERT_TRUE(server.Listening());
    EXPECT_TRUE(kv::PipeWireRunning());
    server.Abandon();
    // The file is still there, so the false that follows comes from the missing listener and not
    // from a missing path.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(kv::PipeWireRunning()) << "a socket its server left behind";
  }
}

TEST(PipeWireJackHint, OnlyWhenPipeWireRunsAndNoJackServerAnswers) {
  kvtest::TempDir dir;
  // JACK at a server name nobody serves: the hint then depends on PipeWire alone.
  const ScopedEnvironment env{{"PIPEWIRE_REMOTE", nullptr},
                              {"PIPEWIRE_RUNTIME_DIR", dir.path().c_str()},
                              {"JACK_DEFAULT_SERVER", "kvtest-no-such-jack-server"}};
  // Neither server is there yet, and without PipeWire there is nothing to suggest.
  EXPECT_EQ(kv::PipeWireJackHint("kvpro"), "");
  // Listens until the end of the test and is destroyed before the environment is restored and the
  // directory goes.
  kvtest::ListeningSocket server(dir.File("pipewire-0"));
  // The program name passed in appears in the suggested command.
  EXPECT_EQ(kv::PipeWireJackHint("kvpro"),
            "PipeWire is running, but no JACK server answers: start \"pw-jack kvpro\" to use PipeWire's JACK ports.");
}

}  // namespace
