// The names of the program's JACK clients. On its own the program calls them "KvPro Out", "KvPro
// In", "KvPro Synth" and so on; in a session of a session manager every name is the client id the
// session gave, "/" and the role ("Kelvorama Professional.nABCD/Out"), so that the session finds
// the same clients, and their connections, at its next load.
#pragma once

#include <string>
#include <string_view>

#include "engine/kvlib2_export.h"

namespace kv {

// UI thread, before the first JACK client opens. Empty: the program's own names again. The id
// comes from outside: ":" (which parts client from port in JACK's names) and control characters
// become "_", and it is cut so that the longest name still fits JACK's limit.
KVLIB2_EXPORT void SetJackClientPrefix(std::string_view clientId);

// Any thread. The name of the program's client for `role` ("Out", "In", "Synth", "list", ...).
KVLIB2_EXPORT std::string JackClientName(std::string_view role);

// Any thread. Whether a port name ("client:port") belongs to one of the program's own clients.
KVLIB2_EXPORT bool IsOwnPortName(std::string_view portName);

}  // namespace kv
