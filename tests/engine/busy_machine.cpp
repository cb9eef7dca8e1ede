/*
 * Starts one endlessly counting child per online core and stops them in the destructor.
 */
#include "tests/engine/busy_machine.h"

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

BusyMachine::BusyMachine() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const pid_t parent = getpid();
  for (long i = 0; i < (cores > 0 ? cores : 1); ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have ended before the death signal was set up, and then no signal would
      // come.
      if (getppid() != parent) _exit(0);
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }
    if (pid > 0) children_.push_back(pid);
  }
}

BusyMachine::~BusyMachine() {
  for (pid_t pid : children_) kill(pid, SIGKILL);
  for (pid_t pid : children_) waitpid(pid, nullptr, 0);
}

}  // namespace kvtest
