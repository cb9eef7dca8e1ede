// A Unix socket that a server of the tests' own listens on (it never accepts: a listening socket
// takes connections into its backlog by itself), or one left behind after its server has gone.
// Enough to stand for a sound server's socket where only its presence matters.
#pragma once

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvtest {

class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path) : path_(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 &&
        (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0))
      Abandon();
  }
  ~ListeningSocket() {
    Abandon();
    unlink(path_.c_str());
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  bool Listening() const { return fd_ >= 0; }
  // Stops listening and leaves the socket file, as a server that crashed does.
  void Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace kvtest
