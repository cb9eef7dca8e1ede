#include "tests/engine/jack_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

namespace {

int RunAndWait(const char* path, char* const argv[]) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(path, argv);
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

JackServer::JackServer() {
  name_ = "kvtest-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  pid_ = fork();
  if (pid_ == 0) {
    // Keep the server quiet and out of the test's output.
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256",
           static_cast<char*>(nullptr));
    _exit(127);
  }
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
    ready_ = RunAndWait("jack_wait", argv) == 0;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "jackd exited at start";
      return;
    }
  }
  if (!ready_) error_ = "jackd did not answer within 30 s";
}

void JackServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 250; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

JackServer::~JackServer() {
  Kill();
}

}  // namespace kvtest
