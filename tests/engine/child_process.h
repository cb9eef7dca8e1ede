// Programs the real-stack tests start beside themselves (jackd2's example clients): each ends with
// the test, however that ends, and says nothing on the test's terminal.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace kvtest {

enum class ChildPipe { None, Input, Output };

// Starts `argv` (looked up on PATH) with its standard output and error on /dev/null, or one of
// its standard input and output on a pipe whose other end goes to `pipeEnd`. -1 when it cannot.
pid_t StartChild(const std::vector<std::string>& argv, ChildPipe pipe = ChildPipe::None, int* pipeEnd = nullptr);

// Waits at most `ms` for the child to end, then kills it. Its exit status, 127 when the program
// is not installed, -1 when it had to be killed.
int ReapChild(pid_t pid, int ms);

}  // namespace kvtest
