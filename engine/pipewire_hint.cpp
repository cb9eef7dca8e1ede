/*
 * Builds the hint by probing: the socket path is resolved from the environment, a connection to it
 * is tried and closed at once with nothing sent, and only then is JACK checked.
 */
#include "engine/pipewire_hint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/jack_watch.h"

namespace kv {

namespace {

// An empty variable counts as unset, so the name built from it below has a first character to
// test.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::string PipeWireSocketPath() {
  const char* remote = NonEmptyEnv("PIPEWIRE_REMOTE");
  const std::string name = remote ? remote : "pipewire-0";
  if (name.front() == '/') return name;
  for (const char* dir : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
    if (const char* value = NonEmptyEnv(dir)) return std::string(value) + "/" + name;
  return {};
}

bool PipeWireRunning() {
  const std::string path = PipeWireSocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating null, copied below; a longer one counts as not
  // running rather than being cut short.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking, so a server too busy to accept cannot hold the caller; it still counts as there.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The result is kept before close, which may overwrite errno; a leftover socket file gives
  // ECONNREFUSED, hence false.
  const bool listening =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(fd);
  return listening;
}

std::string PipeWireJackHint(const std::string& command) {
  if (!PipeWireRunning() || JackServerRunning()) return {};
  return "PipeWire is running, but no JACK server answers: start \"pw-jack " + command +
         "\" to use PipeWire's JACK ports.";
}

}  // namespace kv
