// The engine's own error reports: the numbered device errors ("Kelvorama - Error"), the missing
// device boxes ("Error") and the engine's additions for the built-in synthesizer and for a device
// that goes away during playback.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kvlib2_export.h"

namespace kv {

// Codes with the old platform's values, and the engine's own from 100 on.
inline constexpr int MMSYSERR_NOERROR = 0;
inline constexpr int MMSYSERR_ERROR = 1;
inline constexpr int MMSYSERR_BADDEVICEID = 2;
inline constexpr int MMSYSERR_ALLOCATED = 4;
inline constexpr int MMSYSERR_NOMEM = 7;
inline constexpr int MIDIERR_NOMAP = 66;
inline constexpr int MIDIERR_NODEVICE = 68;
inline constexpr int kErrorNoTimer = 100;
inline constexpr int kErrorSynthNoAudio = 101;
inline constexpr int kErrorSynthSoundFont = 102;
inline constexpr int kErrorDeviceLost = 103;
inline constexpr int kErrorInputLost = 104;
inline constexpr int kErrorClockLost = 105;
inline constexpr int kErrorClockTempo = 106;

// The text for a code; the engine's own codes include the detail last set for them (which audio
// outputs were tried, the device's name; for the sound font the whole SoundFontMessage).
KVLIB2_EXPORT std::string EngineErrorText(int code);
// Any non-real-time thread.
KVLIB2_EXPORT void SetEngineErrorDetail(int code, const std::string& detail);

// UI thread: the box for a code (owned by the active window, exclamation icon, OK).
KVLIB2_EXPORT void ShowEngineError(int code);
// UI thread: "Invalid or no output device installed!" / "Invalid or no input device installed!".
KVLIB2_EXPORT void ShowNoOutputDevice();
KVLIB2_EXPORT void ShowNoInputDevice();
// Any non-real-time thread: the presenter shows it on the UI thread (queued) or, in a process
// without windows, prints it at once.
KVLIB2_EXPORT void ShowEngineErrorFromAnyThread(int code);

// One report of the engine to its user.
struct EngineMessage {
  enum class Kind : std::uint8_t {
    DeviceError,    // a numbered error: "Kelvorama - Error", exclamation icon, owned by the active window
    MissingDevice,  // no output or input device: "Error", error icon, no owner
  };
  Kind kind = Kind::DeviceError;
  std::string caption;
  std::string text;
};

// Where the engine's reports go; the engine has no windows of its own. Called on the thread that
// reports: the UI thread for ShowEngineError and the missing-device boxes (a box returns once the
// user has answered it), any non-real-time thread for ShowEngineErrorFromAnyThread (a presenter
// with windows hands those to its UI thread). Answers false when it cannot show the message now;
// the engine then prints "caption: text" on stderr, as it does with no presenter set (kvtool).
using EngineMessagePresenter = bool (*)(const EngineMessage& message);
// Set once, before any playback (the engine's UI side at its start); nullptr restores stderr.
KVLIB2_EXPORT void SetEngineMessagePresenter(EngineMessagePresenter presenter);

}  // namespace kv
