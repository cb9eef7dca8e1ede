/*
 * Turns error codes into text and passes them to the presenter, or to stderr when there is none or
 * it declines. Details are kept by code and set ahead of the report, for instance when a device is
 * opened, because the code alone does not say which device it concerns. The text is complete
 * before the presenter is called, so no lock is held while a box waits for its answer.
 */
#include "engine/engine_errors.h"

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

namespace kv {

namespace {

std::mutex detailMutex;
// Built at the first use. It does not lock: callers must hold detailMutex while they use the map.
std::map<int, std::string>& Details() {
  static std::map<int, std::string> details;
  return details;
}

void PrintToStderr(const EngineMessage& m) {
  std::cerr << m.caption << ": " << m.text << "\n";
}

std::atomic<EngineMessagePresenter> presenter{nullptr};

// Answers a copy made under the lock, so the text stays valid if another thread replaces the
// detail. A code without a detail gives an empty string.
std::string Detail(int code) {
  std::lock_guard lock(detailMutex);
  const auto it = Details().find(code);
  return it == Details().end() ? std::string() : it->second;
}

void Present(const EngineMessage& m) {
  // Loaded once, so that the null test and the call use the same pointer even if another is set in
  // between.
  const EngineMessagePresenter present = presenter.load();
  if (!present || !present(m)) PrintToStderr(m);
}

}  // namespace

std::string EngineErrorText(int code) {
  switch (code) {
    case MMSYSERR_BADDEVICEID:
      return "Specified device ID is out of range.";
    case MMSYSERR_ALLOCATED:
      return "Specified device is already allocated.";
    case MMSYSERR_NOMEM:
      return "Unable to allocate or lock memory.";
    case MIDIERR_NOMAP:
      return "Midi Mapper has no map.";
    case MIDIERR_NODEVICE:
      return "Midi Mapper is not installed.";
    case kErrorNoTimer:
      return "No Timer capabilities. Library won't be configured.";
    case kErrorSynthNoAudio:
      // With the detail "A, B" the text ends in "(tried: A, B)."; without one it ends in a plain
      // full stop.
      return "The built-in synthesizer could not open an audio output" +
             (Detail(code).empty() ? std::string(".") : " (tried: " + Detail(code) + ").");
    case kErrorSynthSoundFont:
      // The detail is the whole message: it names the file, why, and what plays instead.
      return Detail(code).empty() ? "The built-in synthesizer cannot play its sound font." : Detail(code);
    case kErrorDeviceLost:
      return "The MIDI output device \"" + Detail(code) + "\" is no longer available. Playback has stopped.";
    case kErrorInputLost:
      return "The MIDI input device \"" + Detail(code) + "\" is no longer available. Playback has stopped.";
    // The clock errors have no detail of their own; they borrow the input's name, which
    // OpenInputDevice files under kErrorInputLost.
    case kErrorClockLost:
      return "The MIDI clock from \"" + Detail(kErrorInputLost) + "\" stopped for 2 seconds. Playback has stopped.";
    case kErrorClockTempo:
      return "The MIDI clock from \"" + Detail(kErrorInputLost) + "\" runs outside 8 to 350 BPM. Playback has stopped.";
    default:
      return "General error opening device.";
  }
}

void SetEngineErrorDetail(int code, const std::string& detail) {
  std::lock_guard lock(detailMutex);
  // Replaces the earlier detail of this code; an empty one reads the same as none.
  Details()[code] = detail;
}

void ShowEngineError(int code) {
  Present({EngineMessage::Kind::DeviceError, "Kelvorama - Error", EngineErrorText(code)});
}

void ShowNoOutputDevice() {
  Present({EngineMessage::Kind::MissingDevice, "Error", "Invalid or no output device installed!"});
}

void ShowNoInputDevice() {
  Present({EngineMessage::Kind::MissingDevice, "Error", "Invalid or no input device installed!"});
}

// The presenter tells the threads apart.
void ShowEngineErrorFromAnyThread(int code) {
  ShowEngineError(code);
}

void SetEngineMessagePresenter(EngineMessagePresenter p) {
  presenter.store(p);
}

}  // namespace kv
