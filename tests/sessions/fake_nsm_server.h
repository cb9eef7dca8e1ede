// A session manager of the tests' own: the server side of the NSM protocol over liblo, written
// straight on liblo's C interface (not on the program's own OSC code), polled from the test's
// thread. It answers the announce, sends open, save, show and hide, and keeps every message the
// client sends, with its arguments.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kvtest {

struct NsmMessage {
  std::string path;
  std::string types;
  std::vector<std::variant<int, float, std::string>> args;

  const std::string& S(std::size_t n) const { return std::get<std::string>(args.at(n)); }
  int I(std::size_t n) const { return std::get<int>(args.at(n)); }
};

class FakeNsmServer {
 public:
  FakeNsmServer();
  ~FakeNsmServer();
  FakeNsmServer(const FakeNsmServer&) = delete;
  FakeNsmServer& operator=(const FakeNsmServer&) = delete;

  // What NSM_URL holds for a client of this server.
  std::string Url() const;

  // Reads what has arrived, and lets the Qt event loop of this process run meanwhile (the client
  // may live in the same process), until `done` holds or `ms` have passed. False on time-out.
  bool PumpUntil(const std::function<bool()>& done, int ms = 15000);
  // The first message with `path` (and, when given, first string argument `about`) not yet taken,
  // waited for as PumpUntil does; taken out of the list.
  std::optional<NsmMessage> Take(const std::string& path, const std::string& about = "", int ms = 15000);
  // The client's answer to the manager's `about` ("/nsm/client/open"): its /reply or its /error.
  std::optional<NsmMessage> TakeAnswer(const std::string& about, int ms = 15000);
  // Everything received and not yet taken, taken out.
  std::vector<NsmMessage> TakeAll();
  // Lets the loop run for `ms`, taking in what arrives.
  void Pump(int ms);

  // Answers the announce that arrived (Take it first) as a manager that takes the client in.
  void AcceptAnnounce();
  void RefuseAnnounce(int code, const std::string& message);
  void Open(const std::string& path, const std::string& displayName, const std::string& clientId);
  void Save();
  void ShowGui();
  void HideGui();
  void SessionIsLoaded();

  // The client's address, known once its announce has arrived.
  const std::string& ClientUrl() const { return clientUrl_; }

 private:
  void Send(const std::string& path, const std::vector<std::variant<int, std::string>>& args);
  void Poll();
  std::optional<NsmMessage> TakeFirst(const std::vector<std::string>& paths, const std::string& about, int ms);
  static int Keep(const char* path, const char* types, void* argv, int argc, void* message, void* self);

  void* server_ = nullptr;  // lo_server
  std::string clientUrl_;
  std::vector<NsmMessage> received_;
};

}  // namespace kvtest
