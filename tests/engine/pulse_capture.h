// Records what a sink plays, through its monitor, as a pulse client of the sound server: the ears
// of the tests that play the built-in synthesizer on a PipeWire desktop.
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct pa_simple;

namespace kvtest {

class PulseCapture {
 public:
  // Connects to the sink's monitor ("SINK.monitor") and records in the background, mono, 48 kHz.
  explicit PulseCapture(const std::string& sinkName);
  // Waits for the recording thread, which ends at the next fragment (or at once if the server
  // has gone).
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  bool Open() const { return stream_ != nullptr; }
  const std::string& Error() const { return error_; }
  // Any thread. Frames recorded so far; the loudest sample since the last ResetPeak.
  std::size_t Frames() const { return frames_.load(std::memory_order_acquire); }
  float Peak() const { return peak_.load(std::memory_order_acquire); }
  void ResetPeak() { peak_.store(0, std::memory_order_release); }

  // Waits until the sound server delivers samples (the stream is linked to the sink); false
  // after `seconds`.
  bool WaitUntilRecording(int seconds) const;
  // Waits until a sample louder than `level` arrives; false after `seconds`.
  bool WaitForSound(float level, int seconds) const;

 private:
  void Record();

  pa_simple* stream_ = nullptr;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> frames_{0};
  std::atomic<float> peak_{0};
  std::thread thread_;
};

}  // namespace kvtest
