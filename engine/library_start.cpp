// The library's start and unload: JACK and ALSA are kept quiet and from starting servers, and the
// engine's threads and synthesizer are ended. The button library that the configuration dialog
// needs is loaded by the engine's UI side (engine_ui/), as the library itself has no windows.
#include <cstdlib>

#include <dlfcn.h>

#include <jack/jack.h>

#include "engine/builtin_synth.h"
#include "engine/engine_state.h"
#include "engine/playback.h"
#include "engine/ui_notifier.h"

namespace kv {

namespace {

void QuietJack(const char*) {}

// ALSA's library prints every failed device probe (FluidSynth's ALSA driver on a machine without
// sound cards); its handler is set through the symbol when the library is in the process.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
}

class LibraryLifetime {
 public:
  LibraryLifetime() {
    // Made before this object is complete, so they are destroyed after it: the destructor's stop
    // of a running playback still finds them alive.
    Engine();
    Notifier();
    // Opening a JACK client must never launch a server of its own (libjack does by default).
    setenv("JACK_NO_START_SERVER", "1", 0);
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    QuietAlsa();
  }
  ~LibraryLifetime() {
    ShutdownPlayback();
    ShutdownBuiltInSynth();
  }
};

const LibraryLifetime lifetime;

}  // namespace

}  // namespace kv
