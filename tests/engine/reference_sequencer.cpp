#include "tests/engine/reference_sequencer.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <jack/jack.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

ReferenceSequencer::ReferenceSequencer(const std::string& clientName, int loopFrames) : name_(clientName) {
  const std::string loop = std::to_string(loopFrames), half = std::to_string(loopFrames / 2);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("jack_midiseq", "jack_midiseq", name_.c_str(), loop.c_str(), "0", "60", half.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot fork";
    return;
  }
  jack_client_t* probe = jack_client_open("KvTest probe", JackNoStartServer, nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (probe && !jack_port_by_name(probe, PortName().c_str())) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "jack_midiseq is not installed (Debian package jackd2)"
                                                               : "jack_midiseq exited at start";
      break;
    }
    if (std::chrono::steady_clock::now() > end) {
      error_ = "jack_midiseq registered no port within 10 s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!probe) error_ = "no JACK server for jack_midiseq";
  if (probe) jack_client_close(probe);
}

ReferenceSequencer::~ReferenceSequencer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace kvtest
