#include "app/osc_link.h"

#include <cstring>

#include <QSocketNotifier>
#include <QTimer>

#include <lo/lo.h>

namespace kv {

namespace {

// liblo would print what goes wrong on the socket; the caller learns of it from the results.
void QuietError(int, const char*, const char*) {}

// liblo hands over each message here, inside lo_server_recv_noblock. Its arguments sit in the
// packet at 4-byte steps, short of what the lo_arg union asks for: they are copied out as bytes.
int Collect(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* user) {
  OscMessage message;
  message.path = path ? path : "";
  for (int n = 0; n < argc; ++n) {
    OscArgument arg;
    arg.type = types[n];
    const void* at = argv[n];
    switch (types[n]) {
      case LO_STRING:
        arg.s = static_cast<const char*>(at);
        break;
      case LO_INT32:
        std::memcpy(&arg.i, at, sizeof arg.i);
        break;
      case LO_FLOAT:
        std::memcpy(&arg.f, at, sizeof arg.f);
        break;
      default:
        arg.type = 'N';
        break;
    }
    message.args.push_back(std::move(arg));
  }
  static_cast<std::vector<OscMessage>*>(user)->push_back(std::move(message));
  return 0;
}

}  // namespace

bool OscMessage::HasTypes(const std::string& types) const {
  if (args.size() != types.size()) return false;
  for (std::size_t n = 0; n < types.size(); ++n)
    if (args[n].type != types[n]) return false;
  return true;
}

OscArgument OscString(std::string s) {
  OscArgument arg;
  arg.type = 's';
  arg.s = std::move(s);
  return arg;
}

OscArgument OscInt(std::int32_t i) {
  OscArgument arg;
  arg.type = 'i';
  arg.i = i;
  return arg;
}

OscLink::OscLink(const std::string& peerUrl) {
  const int protocol = lo_url_get_protocol_id(peerUrl.c_str());
  if (protocol != LO_UDP && protocol != LO_TCP) return;
  peer_ = lo_address_new_from_url(peerUrl.c_str());
  server_ = lo_server_new_with_proto(nullptr, protocol, &QuietError);
  if (!Connected()) return;
  lo_server_add_method(server_, nullptr, nullptr, &Collect, &taken_);
  auto* notifier = new QSocketNotifier(lo_server_get_socket_fd(server_), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &OscLink::Drain);
  if (protocol == LO_TCP) {
    // A TCP peer talks on a socket of its own connection, which liblo keeps apart from the one
    // watched: look in now and then.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &OscLink::Drain);
    poll->start(50);
  }
}

OscLink::~OscLink() {
  if (server_) lo_server_free(server_);
  if (peer_) lo_address_free(peer_);
}

bool OscLink::Send(const std::string& path, const std::vector<OscArgument>& args) {
  if (!Connected()) return false;
  lo_message message = lo_message_new();
  for (const OscArgument& arg : args) {
    if (arg.type == 'i')
      lo_message_add_int32(message, arg.i);
    else if (arg.type == 'f')
      lo_message_add_float(message, arg.f);
    else
      lo_message_add_string(message, arg.s.c_str());
  }
  const int sent = lo_send_message_from(peer_, server_, path.c_str(), message);
  lo_message_free(message);
  return sent >= 0;
}

void OscLink::Drain() {
  while (lo_server_recv_noblock(server_, 0) > 0) {
  }
  std::vector<OscMessage> taken;
  taken.swap(taken_);
  // Each one from the event loop: a handler that waits in a dialog sees the next message arrive
  // from there, never from inside another handler.
  for (OscMessage& message : taken)
    QMetaObject::invokeMethod(
        this, [this, m = std::move(message)] { emit Received(m); }, Qt::QueuedConnection);
}

}  // namespace kv
