// Notices that a JACK server has gone away. RtMidi's JACK ports keep accepting messages after the
// server died (they vanish), so a device on JACK keeps a small client of its own whose shutdown
// callback marks the device as lost.
#pragma once

#include <atomic>
#include <memory>
#include <string>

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

  // UI thread. Waits (at most `timeoutMs`) until port `portName` has a connection to a port whose
  // name starts with `peerPrefix`, and one process cycle more, so the first messages are not sent
  // into a connection the server has not made yet. False on timeout.
  bool WaitForConnection(const std::string& portName, const std::string& peerPrefix, int timeoutMs);

 private:
  JackWatch() = default;
  static void OnShutdown(void* self);
  void* client_ = nullptr;
  std::atomic<bool> lost_{false};
};

// Whether a JACK server answers now (for the device list and tests).
bool JackServerRunning();

}  // namespace kv
