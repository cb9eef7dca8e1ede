/*
 * Starts jack_midiseq as a child, then looks for its port through a short-lived JACK client until
 * the port appears, the child ends or 10 s pass. After a timeout the child is left running until
 * the destructor ends it.
 */
#include "tests/engine/reference_sequencer.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <jack/jack.h>
#include <sys/wait.h>

#include "tests/engine/child_process.h"

namespace kvtest {

ReferenceSequencer::ReferenceSequencer(const std::string& clientName, int loopFrames) : name_(clientName) {
  // The note lasts half the loop: 48000 frames give 24000.
  const std::string loop = std::to_string(loopFrames), half = std::to_string(loopFrames / 2);
  pid_ = StartChild({"jack_midiseq", name_, loop, "0", "60", half}, "/dev/null", false);
  if (pid_ < 0) {
    error_ = "cannot fork";
    return;
  }
  // JackNoStartServer makes a missing server an error; JACK might otherwise start one itself.
  jack_client_t* probe = jack_client_open("KvTest probe", JackNoStartServer, nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (probe && !jack_port_by_name(probe, PortName().c_str())) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Already reaped, so the destructor must not be left with a pid that another process may
      // get.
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
  EndChild(pid_);
}

}  // namespace kvtest
