/*
 * Runs a private jackd as a child process for the tests. The constructor starts it and polls until
 * a client can reach it, leaving either a ready server or an error text. The PID then drives the
 * rest: stalling signals it, killing ends it and clears it, and the destructor kills it and
 * deletes its log.
 */
#include "tests/engine/jack_server.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include "tests/engine/child_process.h"

namespace kvtest {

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

JackServer::JackServer(int periodFrames, bool synchronous) {
  name_ = OwnJackServerName();
  log_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
  // Set before any child starts: jack_wait below is given no server name and finds the server
  // through this variable.
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  // The server ends with the test program, however that ends, so none is ever left running.
  std::vector<std::string> command = {
      "jackd", "-n", name_, "--realtime", "--sync", "-d", "dummy", "-r", "48000", "-p", std::to_string(periodFrames)};
  // Index 4 is "--sync", so inserting an argument before it must move this offset.
  if (!synchronous) command.erase(command.begin() + 4);
  pid_ = StartChild(command, log_, false);
  if (pid_ < 0) {
    error_ = "cannot fork";
    return;
  }
  // Three waits of 10 s each make up the 30 s limit, and a dead jackd ends them early.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    const pid_t wait = StartChild({"jack_wait", "-w", "-t", "10"}, "/dev/null", false);
    ready_ = wait > 0 && ReapChild(wait, 15'000) == 0;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its PID may be reused and must not be signalled again.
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

void JackServer::Stall(int ms) {
  if (pid_ <= 0) return;
  // SIGSTOP cannot be caught, so the whole process freezes while the caller sleeps.
  kill(pid_, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  kill(pid_, SIGCONT);
}

JackServer::~JackServer() {
  Kill();
  std::error_code ec;
  std::filesystem::remove(log_, ec);
}

}  // namespace kvtest
