// A JACK server of the program's own (dummy driver), started and stopped by its PID. Its name is
// fixed per program and per build tree: a run after a crash takes over the registry slot its
// predecessor left, and two build trees running the same test at once never meet.
#pragma once

#include <string>

#include <sys/types.h>

namespace kvtest {

class JackServer {
 public:
  // Starts `jackd --realtime --sync -d dummy -r 48000 -p periodFrames` under the program's server
  // name, sets JACK_DEFAULT_SERVER for this process and waits until the server answers. The server
  // and its clients' process threads run at real-time priority where the system grants it (else
  // jackd goes on without), and in synchronous mode unless `synchronous` is false: on a busy
  // machine a client that misses its turn in the asynchronous mode loses that cycle's events, which
  // would be the test's loss, not the engine's.
  explicit JackServer(int periodFrames = 256, bool synchronous = true);
  ~JackServer();
  bool Running() const { return pid_ > 0 && ready_; }
  // Why the server is not running, with what jackd said (a full server registry named as such).
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }
  // Ends the server while clients are connected, as a user quitting it or a crash would. SIGTERM,
  // so the server leaves JACK's shared registry cleanly.
  void Kill();
  // Stops the server's process for `ms` and lets it go on, as a machine that stalls would: the
  // server counts the frames it missed as an xrun.
  void Stall(int ms);

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
  std::string log_;
  std::string error_;
};

// The server name of this program in this build tree: the program's name and a short hash of the
// folder it runs from.
std::string OwnJackServerName();

}  // namespace kvtest
