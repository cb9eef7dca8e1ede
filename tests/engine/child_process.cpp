/*
 * Starts a program with an optional pipe to its input or from its output, and collects its exit
 * code within a time limit.
 */
#include "tests/engine/child_process.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

pid_t StartChild(const std::vector<std::string>& argv, ChildPipe pipe, int* pipeEnd) {
  int fds[2] = {-1, -1};
  if (pipe != ChildPipe::None && ::pipe(fds) != 0) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Covers a parent that ended between the fork and the call above.
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    // Comes after the redirection to /dev/null, so that a piped output replaces it.
    if (pipe == ChildPipe::Input) dup2(fds[0], STDIN_FILENO);
    if (pipe == ChildPipe::Output) dup2(fds[1], STDOUT_FILENO);
    if (pipe != ChildPipe::None) {
      close(fds[0]);
      close(fds[1]);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pipe != ChildPipe::None) {
    // The parent gives up the child's end, or it would not see the end of the output once the
    // child exits.
    close(pipe == ChildPipe::Input ? fds[0] : fds[1]);
    if (pipeEnd) *pipeEnd = pipe == ChildPipe::Input ? fds[1] : fds[0];
  }
  return pid;
}

// Polls every 5 ms, then kills the child. A child ended by a signal gives -1, as a timeout does.
int ReapChild(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace kvtest
