// Why no JACK ports are listed on a PipeWire desktop. PipeWire serves JACK programs through a
// libjack of its own, which `pw-jack` puts in front of the system's; started without it, a
// program's libjack finds no JACK server. The Device Configuration dialog and kvtool say so.
#pragma once

#include <string>

#include "engine/kvlib2_export.h"

namespace kv {

// The socket a PipeWire client connects to, resolved as libpipewire does: PIPEWIRE_REMOTE when it
// is a path, else that name (default "pipewire-0") in PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR or
// USERPROFILE, the first that is set. Empty when none is.
KVLIB2_EXPORT std::string PipeWireSocketPath();

// Whether a PipeWire server listens on that socket now. A socket file left behind by a server
// that has gone does not count.
KVLIB2_EXPORT bool PipeWireRunning();

// UI thread. Empty unless PipeWire runs and no JACK server answers; then the hint, naming the
// line to start under pw-jack (`command`: "kvpro", "kvtool play ...").
KVLIB2_EXPORT std::string PipeWireJackHint(const std::string& command);

}  // namespace kv
