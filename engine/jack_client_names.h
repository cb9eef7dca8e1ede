// The names of the JACK clients the engine opens, chosen in this one place: each client is the
// program's prefix and its role ("KvPro Out"), and the engine knows its own ports by the prefix.
#pragma once

#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kJackClientPrefix = "KvPro ";

inline std::string JackClientName(std::string_view role) {
  return std::string(kJackClientPrefix) + std::string(role);
}

// Whether a client or a "client:port" name is one of the engine's own.
inline bool IsOwnJackName(std::string_view name) {
  return name.substr(0, kJackClientPrefix.size()) == kJackClientPrefix;
}

}  // namespace kv
