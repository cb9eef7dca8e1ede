/*
 * Reads a sink's monitor on a thread of its own and publishes the loudest sample and the frame
 * count through atomics, which the waiting methods poll. The thread starts only once the stream is
 * open, and it must be joined before the stream is freed, because its blocking read uses it. A
 * failed read ends the thread and freezes both values, so a wait not yet satisfied runs to its
 * time limit.
 */
#include "tests/engine/pulse_capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <pulse/error.h>
#include <pulse/simple.h>

namespace kvtest {

namespace {

// The condition is tested before the clock, so one that already holds succeeds even with 0
// seconds.
template <typename Ready>
bool WaitUntil(int seconds, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

PulseCapture::PulseCapture(const std::string& sinkName) {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 48000, 1};
  // Fragments of 10 ms: the thread notices a stop request soon.
  const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                  static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 480 * sizeof(float)};
  int error = 0;
  const std::string monitor = sinkName + ".monitor";
  stream_ = pa_simple_new(nullptr, "KvTest capture", PA_STREAM_RECORD, monitor.c_str(), "capture", &format, nullptr,
                          &attributes, &error);
  if (!stream_) {
    error_ = std::string("cannot record ") + monitor + ": " + pa_strerror(error);
    return;
  }
  thread_ = std::thread([this] { Record(); });
}

PulseCapture::~PulseCapture() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
  if (stream_) pa_simple_free(stream_);
}

void PulseCapture::Record() {
  float buffer[480];
  while (!stop_.load(std::memory_order_acquire)) {
    int error = 0;
    // Blocks until 480 frames are in, which is 10 ms at 48 kHz.
    if (pa_simple_read(stream_, buffer, sizeof buffer, &error) < 0) return;
    float loudest = 0;
    for (float v : buffer) loudest = std::max(loudest, std::abs(v));
    if (loudest > peak_.load(std::memory_order_relaxed)) peak_.store(loudest, std::memory_order_release);
    frames_.fetch_add(std::size(buffer), std::memory_order_acq_rel);
  }
}

bool PulseCapture::WaitUntilRecording(int seconds) const {
  // 4800 frames are ten full reads, or 100 ms of sound.
  return WaitUntil(seconds, [this] { return Frames() >= 4800; });
}

bool PulseCapture::WaitForSound(float level, int seconds) const {
  return WaitUntil(seconds, [this, level] { return Peak() > level; });
}

}  // namespace kvtest
