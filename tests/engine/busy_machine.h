// Every core busy: one spinning child process per core (at normal priority, as a build or a browser
// would be), for as long as the object lives. The children end with their parent, however it ends.
#pragma once

#include <vector>

#include <sys/types.h>

namespace kvtest {

class BusyMachine {
 public:
  BusyMachine();
  ~BusyMachine();
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;
  int Loops() const { return static_cast<int>(children_.size()); }

 private:
  std::vector<pid_t> children_;
};

}  // namespace kvtest
