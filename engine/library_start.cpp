// The library's start and unload: the button library is loaded by name (its "ZkCtrl" class is what
// the configuration dialog's OK button is), and the engine's threads and synthesizer are ended.
#include <cstdlib>

#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>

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

// The folder this library was loaded from: the button library sits beside it (build/bin).
QString OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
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
    const QString folder = OwnFolder();
    zkctrl_.setFileName(folder.isEmpty() ? QStringLiteral("zkctrl") : folder + QStringLiteral("/zkctrl"));
    // A missing button library is not reported: the dialog falls back to a plain OK button.
    if (!zkctrl_.load()) {
      zkctrl_.setFileName(QStringLiteral("zkctrl"));
      zkctrl_.load();
    }
  }
  ~LibraryLifetime() {
    ShutdownPlayback();
    ShutdownBuiltInSynth();
    if (zkctrl_.isLoaded()) zkctrl_.unload();
  }

 private:
  QLibrary zkctrl_;
};

const LibraryLifetime lifetime;

}  // namespace

}  // namespace kv
