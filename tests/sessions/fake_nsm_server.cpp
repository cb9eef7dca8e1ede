/*
 * Plays the manager's side of a session over a UDP socket. liblo hands each arriving message to
 * Keep, which copies it into received_, and the Take functions search that list and remove what
 * they return. Nothing is received in the background: messages come in only while a caller polls
 * or pumps, and pumping also runs Qt's events so that a client in the same process can answer.
 * What is sent goes to the address learned from the client's announce, so that has to be received
 * before any sending call.
 */
#include "tests/sessions/fake_nsm_server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>

#include <lo/lo.h>

namespace kvtest {

// The user pointer is the object given to liblo in the constructor. Path, types and arguments are
// copied, because liblo's own are valid only during this call.
int FakeNsmServer::Keep(const char* path, const char* types, void* argvp, int argc, void* message, void* user) {
  auto* self = static_cast<FakeNsmServer*>(user);
  auto** argv = static_cast<lo_arg**>(argvp);
  NsmMessage m;
  m.path = path;
  m.types = types;
  for (int n = 0; n < argc; ++n) {
    // The arguments sit at 4-byte steps in the packet, short of the lo_arg union's alignment.
    const void* at = argv[n];
    // Numbers are copied bytewise into aligned locals; reading them through a lo_arg pointer would
    // be a misaligned access. Strings need no such step, as char has no alignment to keep.
    std::int32_t i = 0;
    float f = 0;
    switch (types[n]) {
      case 's':
        m.args.emplace_back(std::string(static_cast<const char*>(at)));
        break;
      case 'i':
        std::memcpy(&i, at, sizeof i);
        m.args.emplace_back(static_cast<int>(i));
        break;
      case 'f':
        std::memcpy(&f, at, sizeof f);
        m.args.emplace_back(f);
        break;
      default:
        // A placeholder keeps the positions: with types "sTi" the integer is still args[2].
        m.args.emplace_back(std::string("?"));
        break;
    }
  }
  // A manager knows its client by the address its announce came from.
  if (m.path == "/nsm/server/announce") {
    // The URL is allocated for the caller and freed here with free, while the source address
    // belongs to the message and is left alone.
    char* url = lo_address_get_url(lo_message_get_source(message));
    self->clientUrl_ = url;
    std::free(url);
  }
  self->received_.push_back(std::move(m));
  // Zero tells liblo that the message has been handled.
  return 0;
}

FakeNsmServer::FakeNsmServer() {
  // Without a port given, liblo picks a free one, so several servers can run side by side; Url
  // reports which it is.
  server_ = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
  // A null path and null types match every message, so unexpected ones are kept as well.
  lo_server_add_method(
      server_, nullptr, nullptr,
      [](const char* path, const char* types, lo_arg** argv, int argc, lo_message m, void* user) {
        return Keep(path, types, argv, argc, m, user);
      },
      this);
}

FakeNsmServer::~FakeNsmServer() {
  lo_server_free(server_);
}

std::string FakeNsmServer::Url() const {
  return "osc.udp://127.0.0.1:" + std::to_string(lo_server_get_port(server_)) + "/";
}

void FakeNsmServer::Poll() {
  while (lo_server_recv_noblock(server_, 0) > 0) {
  }
}

// The condition is tested after reading and before the clock, so it is tried at least once even
// with ms at 0.
bool FakeNsmServer::PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Waits up to 5 ms for a message, which keeps the loop from spinning. The one read here has
    // already gone through Keep; Poll takes the rest.
    if (lo_server_recv_noblock(server_, 5) > 0) Poll();
  }
}

void FakeNsmServer::Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

std::optional<NsmMessage> FakeNsmServer::Take(const std::string& path, const std::string& about, int ms) {
  return TakeFirst({path}, about, ms);
}

std::optional<NsmMessage> FakeNsmServer::TakeAnswer(const std::string& about, int ms) {
  return TakeFirst({"/reply", "/error"}, about, ms);
}

std::optional<NsmMessage> FakeNsmServer::TakeFirst(const std::vector<std::string>& paths, const std::string& about,
                                                   int ms) {
  std::optional<NsmMessage> found;
  // The search is itself the condition, so it is repeated after each read. Messages that don't
  // match stay in the list in their order.
  PumpUntil(
      [&] {
        for (auto it = received_.begin(); it != received_.end(); ++it) {
          if (std::find(paths.begin(), paths.end(), it->path) == paths.end()) continue;
          // The type is checked before std::get, which would throw on a first argument that is a
          // number.
          if (!about.empty() && (it->args.empty() || !std::holds_alternative<std::string>(it->args[0]) ||
                                 std::get<std::string>(it->args[0]) != about))
            continue;
          found = *it;
          received_.erase(it);
          return true;
        }
        return false;
      },
      ms);
  return found;
}

std::vector<NsmMessage> FakeNsmServer::TakeAll() {
  Poll();
  std::vector<NsmMessage> all;
  all.swap(received_);
  return all;
}

void FakeNsmServer::Send(const std::string& path, const std::vector<std::variant<int, std::string>>& args) {
  lo_address to = lo_address_new_from_url(clientUrl_.c_str());
  lo_message m = lo_message_new();
  for (const auto& a : args) {
    if (std::holds_alternative<int>(a))
      lo_message_add_int32(m, std::get<int>(a));
    else
      lo_message_add_string(m, std::get<std::string>(a).c_str());
  }
  // Sent from the server's own socket, so that a client answering the sender's address reaches
  // this server.
  lo_send_message_from(to, server_, path.c_str(), m);
  lo_message_free(m);
  lo_address_free(to);
}

void FakeNsmServer::AcceptAnnounce() {
  // The first argument names the message being answered; the last lists the manager's capabilities
  // between colons.
  Send("/reply", {std::string("/nsm/server/announce"), std::string("Welcome to the test session"),
                  std::string("Test Session Manager"), std::string(":server-control:optional-gui:")});
}

void FakeNsmServer::RefuseAnnounce(int code, const std::string& message) {
  Send("/error", {std::string("/nsm/server/announce"), code, message});
}

void FakeNsmServer::Open(const std::string& path, const std::string& displayName, const std::string& clientId) {
  Send("/nsm/client/open", {path, displayName, clientId});
}

void FakeNsmServer::Save() {
  Send("/nsm/client/save", {});
}
void FakeNsmServer::ShowGui() {
  Send("/nsm/client/show_optional_gui", {});
}
void FakeNsmServer::HideGui() {
  Send("/nsm/client/hide_optional_gui", {});
}
void FakeNsmServer::SessionIsLoaded() {
  Send("/nsm/client/session_is_loaded", {});
}

}  // namespace kvtest
