#include "engine/engine_errors.h"

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

#include <QApplication>
#include <QThread>

#include "platform/message_box.h"

namespace kv {

namespace {

std::mutex detailMutex;
std::map<int, std::string>& Details() {
  static std::map<int, std::string> details;
  return details;
}

void PrintToStderr(const std::string& caption, const std::string& text) {
  std::cerr << caption << ": " << text << "\n";
}

std::atomic<EngineMessagePresenter> presenter{PrintToStderr};

std::string Detail(int code) {
  std::lock_guard lock(detailMutex);
  const auto it = Details().find(code);
  return it == Details().end() ? std::string() : it->second;
}

bool HaveWidgets() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void Present(QWidget* owner, const std::string& text, const char* caption, BoxIcon icon) {
  if (HaveWidgets()) {
    ShowMessageBox(owner, QString::fromStdString(text), QString::fromLatin1(caption), BoxButtons::Ok, icon);
  } else {
    presenter.load()(caption, text);
  }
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
      return "The built-in synthesizer could not open an audio output" +
             (Detail(code).empty() ? std::string(".") : " (tried: " + Detail(code) + ").");
    case kErrorSynthSoundFont:
      // The detail is the whole message: it names the file, why, and what plays instead.
      return Detail(code).empty() ? "The built-in synthesizer cannot play its sound font." : Detail(code);
    case kErrorDeviceLost:
      return "The MIDI output device \"" + Detail(code) + "\" is no longer available. Playback has stopped.";
    case kErrorInputLost:
      return "The MIDI input device \"" + Detail(code) + "\" is no longer available. Playback has stopped.";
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
  Details()[code] = detail;
}

void ShowEngineError(int code) {
  Present(HaveWidgets() ? QApplication::activeWindow() : nullptr, EngineErrorText(code), "Kelvorama - Error",
          BoxIcon::Exclamation);
}

void ShowNoOutputDevice() {
  Present(nullptr, "Invalid or no output device installed!", "Error", BoxIcon::Error);
}

void ShowNoInputDevice() {
  Present(nullptr, "Invalid or no input device installed!", "Error", BoxIcon::Error);
}

void ShowEngineErrorFromAnyThread(int code) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !HaveWidgets()) {
    presenter.load()("Kelvorama - Error", EngineErrorText(code));
    return;
  }
  if (QThread::currentThread() == app->thread()) {
    ShowEngineError(code);
    return;
  }
  QMetaObject::invokeMethod(
      app, [code] { ShowEngineError(code); }, Qt::QueuedConnection);
}

void SetEngineMessagePresenter(EngineMessagePresenter p) {
  presenter.store(p ? p : PrintToStderr);
}

}  // namespace kv
