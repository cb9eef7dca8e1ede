// Notices that a JACK server has gone away. RtMidi's JACK ports keep accepting messages after the
// server died (they vanish), so a device on JACK keeps a small client of its own whose shutdown
// callback marks the device as lost.
#pragma once

#include <atomic>
#include <memory>

namespace kv {

class JackWatch {
 public:
  // UI thread. Opens the watching client on the default server (JACK_DEFAULT_SERVER); nullptr when
  // no server runs. Never starts a server.
  static std::unique_ptr<JackWatch> Open();
  ~JackWatch();
  JackWatch(const JackWatch&) = delete;
  JackWatch& operator=(const JackWatch&) = delete;

  // Any thread.
  bool Lost() const noexcept { return lost_.load(std::memory_order_acquire); }

 private:
  JackWatch() = default;
  static void OnShutdown(void* self);
  void* client_ = nullptr;
  std::atomic<bool> lost_{false};
};

// Whether a JACK server answers now (for the device list and tests).
bool JackServerRunning();

}  // namespace kv
