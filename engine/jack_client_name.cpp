#include "engine/jack_client_name.h"

#include <mutex>

#include <jack/jack.h>

namespace kv {

namespace {

constexpr std::string_view kOwnName = "KvPro";
// The longest role any client of the program has ("Transport"; "watch", "probe", "Synth") with its
// separator.
constexpr std::size_t kLongestRole = 10;

std::mutex prefixMutex;
std::string sessionPrefix;  // guarded by prefixMutex; empty: the program's own names

// Whole characters only: a cut inside a UTF-8 sequence would leave a name JACK cannot show.
std::string CutToBytes(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// The start every name of the program's clients has: "KvPro " or the session's "ID/".
std::string NameStart() {
  std::lock_guard lock(prefixMutex);
  return sessionPrefix.empty() ? std::string(kOwnName) + " " : sessionPrefix + "/";
}

}  // namespace

void SetJackClientPrefix(std::string_view clientId) {
  std::string id(clientId);
  for (char& c : id)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  // jack_client_name_size() counts the terminating zero.
  const std::size_t room = static_cast<std::size_t>(jack_client_name_size()) - 1 - kLongestRole;
  id = CutToBytes(std::move(id), room);
  std::lock_guard lock(prefixMutex);
  sessionPrefix = std::move(id);
}

std::string JackClientName(std::string_view role) {
  return NameStart() + std::string(role);
}

bool IsOwnPortName(std::string_view portName) {
  return portName.starts_with(NameStart());
}

}  // namespace kv
