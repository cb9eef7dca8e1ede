// Programs the real-stack tests start beside themselves (sound servers, a session bus, jackd2's
// example clients). Each ends with the test program however that ends, writes what it says to a
// log of its own (or /dev/null), and is ended by its PID.
#pragma once

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

// Which of the child's standard streams goes through a pipe to the test instead.
enum class ChildPipe { None, Input, Output };

// Starts the program argv[0] (looked for on PATH) with its output going to `log`, emptied first
// unless `append`; with `pipe`, its standard input or output is a pipe whose other end goes to
// `pipeEnd`. It exits 127 when the program is not installed. -1 when no process could be made.
inline pid_t StartChild(const std::vector<std::string>& argv, const std::string& log, bool append,
                        ChildPipe pipe = ChildPipe::None, int* pipeEnd = nullptr) {
  int fds[2] = {-1, -1};
  if (pipe != ChildPipe::None && ::pipe(fds) != 0) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    if (pipe != ChildPipe::None) {
      close(pipe == ChildPipe::Input ? fds[0] : fds[1]);
      if (pid > 0 && pipeEnd) *pipeEnd = pipe == ChildPipe::Input ? fds[1] : fds[0];
    }
    return pid;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  if (pipe == ChildPipe::Input) dup2(fds[0], STDIN_FILENO);
  if (pipe == ChildPipe::Output) dup2(fds[1], STDOUT_FILENO);
  if (pipe != ChildPipe::None) {
    close(fds[0]);
    close(fds[1]);
  }
  execvp(args[0], args.data());
  _exit(127);
}

// Waits at most `ms` for the child to end, then kills it. Its exit status (127: the program is not
// installed), -1 when it had to be killed.
inline int ReapChild(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// SIGTERM, so a server leaves what it shares with others in order; SIGKILL when it has not ended
// 5 s later, as a hung one would not. Reaps it either way.
inline void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  ReapChild(pid, 5000);
}

inline std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kvtest
