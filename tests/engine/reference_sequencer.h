// jackd2's own example sequencer as the reference of an exact frame grid: `jack_midiseq NAME LOOP 0
// 60 HALF` plays note 60 at the start of every loop of LOOP frames, counted in its own process
// callback. Whatever the steady clock does, its notes come exactly LOOP frames apart.
#pragma once

#include <string>

#include <sys/types.h>

namespace kvtest {

class ReferenceSequencer {
 public:
  // Starts it on the default server (JACK_DEFAULT_SERVER) and waits for its port.
  ReferenceSequencer(const std::string& clientName, int loopFrames);
  ~ReferenceSequencer();
  ReferenceSequencer(const ReferenceSequencer&) = delete;
  ReferenceSequencer& operator=(const ReferenceSequencer&) = delete;
  // Empty when it runs; else why not (the package to install when the program is missing).
  const std::string& Error() const { return error_; }
  std::string PortName() const { return name_ + ":out"; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

}  // namespace kvtest
