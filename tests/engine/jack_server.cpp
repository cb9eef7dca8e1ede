#include "tests/engine/jack_server.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

JackServer::JackServer(int periodFrames, bool synchronous) {
  name_ = OwnJackServerName();
  log_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  const std::string period = std::to_string(periodFrames);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with the test program, however that ends, so none is ever left running.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    if (synchronous)
      execlp("jackd", "jackd", "-n", name_.c_str(), "--realtime", "--sync", "-d", "dummy", "-r", "48000", "-p",
             period.c_str(), static_cast<char*>(nullptr));
    else
      execlp("jackd", "jackd", "-n", name_.c_str(), "--realtime", "-d", "dummy", "-r", "48000", "-p", period.c_str(),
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
    ready_ = RunAndWait(argv) == 0;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ready_ = false;
      const std::string said = ReadAll(log_);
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
  if (!ready_) error_ = "jackd (server " + name_ + ") did not answer within 30 s: " + ReadAll(log_);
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
  // A server that ignores SIGTERM for 5 s is hung. Its registry slot carries the program's fixed
  // name, so the next run takes it over.
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void JackServer::Stall(int ms) {
  if (pid_ <= 0) return;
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
