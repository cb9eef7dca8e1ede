/*
 * Sets up a sound session of its own in four steps: the constructor makes the folders and the
 * sink's config, points the environment at them, starts the bus, and starts the server once the
 * bus accepts a connection. Readiness is judged by connecting to a program's socket while watching
 * for children that have ended. A failure leaves its reason in error_ and running_ false; children
 * already started stay until StopServer or the destructor ends them. setenv acts on the whole
 * process and nothing restores the old values, so construct the session before any client that
 * reads them.
 */
#include "tests/engine/pipewire_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/child_process.h"

namespace kvtest {

namespace {

using namespace std::chrono_literals;

// The sink the sound server makes at its start, kept while nothing plays to it.
constexpr const char* kSinkConfig = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "kvtest-sink"
      node.description = "Test sink"
      media.class      = "Audio/Sink"
      object.linger    = true
      audio.position   = [ FL FR ]
    }
  }
]
)";

// Makes a trial connection, because a socket file alone proves nothing: it can outlast the program
// that made it.
bool Accepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: with Linux's 108 bytes the longest path is 107 characters.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

PipeWireSession::PipeWireSession() {
  runtime_ = dir_.File("run");
  const std::string config = dir_.File("config");
  std::filesystem::create_directories(config + "/pipewire/pipewire.conf.d");
  std::filesystem::create_directories(dir_.File("state"));
  std::filesystem::create_directories(runtime_);
  ::chmod(runtime_.c_str(), 0700);
  std::ofstream(config + "/pipewire/pipewire.conf.d/kvtest-sink.conf") << kSinkConfig;

  // Set before the first Spawn, since children inherit the environment as it is when they start.
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime_ + "/bus").c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + runtime_ + "/pulse/native").c_str(), 1);
  // Values inherited from a real desktop would lead PipeWire clients away from this session's
  // socket.
  unsetenv("PIPEWIRE_REMOTE");
  unsetenv("PIPEWIRE_RUNTIME_DIR");
  setenv("JACK_DEFAULT_SERVER", ("kvtest-no-jack-" + std::to_string(getpid())).c_str(), 1);

  bus_ = Spawn("dbus-daemon", "dbus");
  if (!WaitForSocket(runtime_ + "/bus", "dbus-daemon")) return;
  StartServer();
}

PipeWireSession::~PipeWireSession() {
  StopServer();
  EndChild(bus_.pid);
}

PipeWireSession::Child PipeWireSession::Spawn(const char* program, const char* package) {
  std::vector<std::string> argv{program};
  // --nofork keeps the bus under the pid we hold; a daemon that detached could be neither watched
  // nor ended.
  if (std::strcmp(program, "dbus-daemon") == 0)
    argv.insert(argv.end(), {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + runtime_ + "/bus"});
  return {StartChild(argv, dir_.File(std::string(program) + ".log"), true), program, package};
}

bool PipeWireSession::SomeProgramEnded() {
  std::vector<Child*> all{&bus_};
  for (auto& c : server_) all.push_back(&c);
  for (Child* c : all) {
    int status = 0;
    // Only a child that is still alive is passed over; a pid of -1 counts as ended.
    if (c->pid > 0 && waitpid(c->pid, &status, WNOHANG) != c->pid) continue;
    if (c->pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      error_ = c->program + " is not installed (Debian package " + c->package + ")";
    } else {
      error_ = c->program +
               " of the PipeWire session ended at its start; it said: " + ReadLog(dir_.File(c->program + ".log"));
    }
    // waitpid has reaped the child, so its number may soon belong to another process and must not
    // reach EndChild.
    c->pid = -1;
    return true;
  }
  return false;
}

bool PipeWireSession::WaitForSocket(const std::string& path, const char* program) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!Accepts(path)) {
    if (SomeProgramEnded()) return false;
    if (std::chrono::steady_clock::now() > end) {
      error_ = std::string(program) + " did not answer on " + path +
               " within 30 s; it said: " + ReadLog(dir_.File(std::string(program) + ".log"));
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool PipeWireSession::StartServer() {
  if (running_) return true;
  StopServer();  // what is left of an attempt that failed
  server_.push_back(Spawn("pipewire", "pipewire"));
  // The next two programs are clients of this socket, so it must accept before they start.
  if (!WaitForSocket(runtime_ + "/pipewire-0", "pipewire")) return false;
  server_.push_back(Spawn("wireplumber", "wireplumber"));
  server_.push_back(Spawn("pipewire-pulse", "pipewire-pulse"));
  // A session manager that is missing ends at once; pipewire-pulse takes longer to come up.
  if (!WaitForSocket(runtime_ + "/pulse/native", "pipewire-pulse") || SomeProgramEnded()) return false;
  running_ = true;
  return true;
}

void PipeWireSession::StopServer() {
  // Newest first, so the clients end before the pipewire process they are connected to.
  for (auto it = server_.rbegin(); it != server_.rend(); ++it) EndChild(it->pid);
  server_.clear();
  running_ = false;
}

}  // namespace kvtest
