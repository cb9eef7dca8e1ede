// An OSC connection over liblo for the session manager's protocol. The socket is watched by the
// UI thread's event loop and each message is handed on from there, after liblo has let go of it:
// liblo runs no thread of its own here, so nothing it receives ever meets the document on another
// thread, and a handler that opens a dialog cannot make liblo read again inside itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>

namespace kv {

struct OscArgument {
  char type = 's';  // 's' string, 'i' 32-bit integer, 'f' float; other types arrive as 'N' (none)
  std::string s;
  std::int32_t i = 0;
  float f = 0;
};

struct OscMessage {
  std::string path;
  std::vector<OscArgument> args;

  // Whether the arguments are of exactly these types, in this order ("sss").
  bool HasTypes(const std::string& types) const;
};

OscArgument OscString(std::string s);
OscArgument OscInt(std::int32_t i);

class OscLink : public QObject {
  Q_OBJECT
 public:
  // Opens a socket of the protocol `peerUrl` names (UDP or TCP) on a free port, for talking to
  // `peerUrl`. Connected() says whether that worked.
  explicit OscLink(const std::string& peerUrl);
  ~OscLink() override;

  bool Connected() const { return server_ && peer_; }
  // UI thread. Sends to the peer from the link's own socket, so that the peer knows it by its
  // address. False when it could not be sent.
  bool Send(const std::string& path, const std::vector<OscArgument>& args = {});

 signals:
  // UI thread, outside liblo.
  void Received(const kv::OscMessage& message);

 private:
  void Drain();

  void* server_ = nullptr;         // lo_server
  void* peer_ = nullptr;           // lo_address
  std::vector<OscMessage> taken_;  // what liblo has handed over during one Drain
};

}  // namespace kv
