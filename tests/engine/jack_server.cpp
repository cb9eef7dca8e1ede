#include "tests/engine/jack_server.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/child_process.h"

namespace kvtest {

namespace {

int RunAndWait(char* const argv[]) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    execvp(argv[0], argv);
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string OwnJackServerName() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string folder = exe.parent_path().string();
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : folder) hash = (hash ^ c) * 16777619u;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", hash);
  return "kvtest-" + exe.filename().string() + "-" + suffix;
}

JackServer::JackServer(int periodFrames) {
  name_ = OwnJackServerName();
  log_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  // The server ends with the test program, however that ends, so none is ever left running.
  pid_ = StartChild(
      {"jackd", "-n", name_, "--realtime", "--sync", "-d", "dummy", "-r", "48000", "-p", std::to_string(periodFrames)},
      log_, false);
  if (pid_ < 0) {
    error_ = "cannot fork";
    return;
  }
  char waitPath[] = "jack_wait";
  char w[] = "-w";
  char t[] = "-t";
  char ten[] = "10";
  char* argv[] = {waitPath, w, t, ten, nullptr};
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    ready_ = RunAndWait(argv) == 0;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ready_ = false;
      const std::string said = ReadLog(log_);
      if (said.find("registry full") != std::string::npos)
        error_ =
            "JACK's shared server registry is full: eight servers that died unclean hold every slot, so no "
            "JACK server can start on this machine (remove /dev/shm/jack-shm-registry once no JACK "
            "server runs). jackd said: " +
            said;
      else if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        error_ = "jackd is not installed";
      else
        error_ = "jackd (server " + name_ + ") exited at start: " + said;
      return;
    }
  }
  if (!ready_) error_ = "jackd (server " + name_ + ") did not answer within 30 s: " + ReadLog(log_);
}

void JackServer::Kill() {
  // A server that ignores SIGTERM is hung, and is killed. Its registry slot carries the program's
  // fixed name, so the next run takes it over.
  EndChild(pid_);
  pid_ = -1;
}

JackServer::~JackServer() {
  Kill();
  std::error_code ec;
  std::filesystem::remove(log_, ec);
}

}  // namespace kvtest
