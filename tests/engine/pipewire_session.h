// A PipeWire session of the test program's own, as a desktop runs it: a session bus, pipewire,
// wireplumber and pipewire-pulse, with one null sink and nothing else, in private runtime, config
// and state folders. The program's environment points at it (pulse clients, the PipeWire socket),
// and JACK at a server that never runs, as on a desktop where no program was started under
// pw-jack. The sound server can be stopped and started again while the bus stays, as a desktop
// restarts its audio.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/temp_dir.h"

namespace kvtest {

class PipeWireSession {
 public:
  // The null sink's name; its monitor is "kvtest-sink.monitor".
  static constexpr const char* kSinkName = "kvtest-sink";

  // Starts the bus and the sound server and waits until both answer.
  PipeWireSession();
  ~PipeWireSession();
  PipeWireSession(const PipeWireSession&) = delete;
  PipeWireSession& operator=(const PipeWireSession&) = delete;

  // Whether the sound server runs; if not, why (with what the programs said, and the package of
  // a program that is missing).
  bool Running() const { return running_; }
  const std::string& Error() const { return error_; }

  // Ends pipewire-pulse, wireplumber and pipewire (SIGTERM): every client loses its connection.
  void StopServer();
  // Starts them again and waits until pulse clients can connect. False with Error() set.
  bool StartServer();

 private:
  struct Child {
    pid_t pid = -1;
    std::string program;
    std::string package;
  };
  Child Spawn(const char* program, const char* package);
  // Waits until `path` accepts connections; false with Error() set when a program of the session
  // has ended meanwhile, or after 30 s.
  bool WaitForSocket(const std::string& path, const char* program);
  bool SomeProgramEnded();

  TempDir dir_;
  std::string runtime_;
  Child bus_;
  std::vector<Child> server_;  // in the order started
  bool running_ = false;
  std::string error_;
};

}  // namespace kvtest
