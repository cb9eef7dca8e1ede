// The JACK process cycle being run, on the steady clock.
#pragma once

#include <jack/jack.h>

#include "engine/jack_cycle_clock.h"
#include "engine/kvlib2_export.h"

namespace kv {

// JACK's process thread. Reads the cycle times and ties JACK's clock to the steady clock with a
// reading of both that no preemption split (the tightest of a few tries). Never blocks.
KVLIB2_EXPORT JackCycleClock ReadCycleClock(jack_client_t* client, jack_nframes_t frames);

}  // namespace kv
