// A JACK server of the test's own (dummy driver, its own name), started and stopped by its PID.
#pragma once

#include <string>

#include <sys/types.h>

namespace kvtest {

class JackServer {
 public:
  // Starts `jackd --no-realtime -d dummy -r 48000 -p 256` under a unique server name, sets
  // JACK_DEFAULT_SERVER for this process and waits until the server answers.
  JackServer();
  ~JackServer();
  bool Running() const { return pid_ > 0 && ready_; }
  const std::string& Error() const { return error_; }
  // Ends the server while clients are connected, as a user quitting it or a crash would. SIGTERM,
  // not SIGKILL: a killed server stays in JACK's shared registry, and after eight of them no
  // server can start on the machine any more.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
  std::string error_;
};

}  // namespace kvtest
