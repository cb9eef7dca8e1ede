// Which process wrote something, told apart from a later process that got the same number: the
// process number with the moment the process started and the boot it started in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

struct ProcessIdentity {
  std::int64_t pid = 0;
  std::uint64_t startTicks = 0;  // the process's start, in clock ticks after the boot
  std::string bootId;            // the kernel's random id of this boot
};

// This process.
ProcessIdentity OwnProcessIdentity();

// The process now running under `pid`, or nullopt when none runs (or its entry cannot be read).
std::optional<ProcessIdentity> RunningProcess(std::int64_t pid);

// True while the very process `who` names still runs: same boot, same number, same start. A number
// taken over by another program since, or a record from before a restart, names no running process.
bool StillRuns(const ProcessIdentity& who);

}  // namespace kv
