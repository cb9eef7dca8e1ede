#include "platform/process_identity.h"

#include <sstream>
#include <string_view>

#include <unistd.h>

#include "platform/file_io.h"

namespace kv {

namespace {

constexpr std::size_t kMaxProcFileBytes = 4096;

std::string ReadSmallFile(const std::string& path) {
  const auto bytes = ReadFileBytes(path, kMaxProcFileBytes);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string BootId() {
  std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// Field 22 of /proc/PID/stat, for a process that has not ended. The second field is the program's
// name in parentheses and may itself hold blanks and parentheses, so the count starts after the
// last ")".
std::optional<std::uint64_t> StartTicks(std::int64_t pid) {
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 3, the state: an ended process whose parent has not yet collected it is no longer running.
  if (!(fields >> field) || field == "Z" || field == "X") return std::nullopt;
  for (int i = 4; i < 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  std::uint64_t ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return ticks;
}

}  // namespace

ProcessIdentity OwnProcessIdentity() {
  const std::int64_t pid = ::getpid();
  return {pid, StartTicks(pid).value_or(0), BootId()};
}

std::optional<ProcessIdentity> RunningProcess(std::int64_t pid) {
  if (pid <= 0) return std::nullopt;
  const auto ticks = StartTicks(pid);
  if (!ticks) return std::nullopt;
  return ProcessIdentity{pid, *ticks, BootId()};
}

bool StillRuns(const ProcessIdentity& who) {
  const auto now = RunningProcess(who.pid);
  return now && !who.bootId.empty() && now->bootId == who.bootId && now->startTicks == who.startTicks;
}

}  // namespace kv
