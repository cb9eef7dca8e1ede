// The bridge from the engine's real-time threads to the UI: the callbacks push small items into a
// lock-free queue, and a thread of its own (never real-time) hands them to the program's windows,
// shows engine errors and finishes playbacks that ended on the timer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/bounded_queue.h"
#include "engine/engine_state.h"

namespace kv {

struct NotifierItem {
  enum class Kind : std::uint8_t { PostToFrame, Broadcast, Error, Retire };
  Kind kind = Kind::PostToFrame;
  int message = 0;  // the window message, or the engine error code
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Where the notifier thread delivers: a test's sink when set, else the windows' sink (set by the
// engine's UI side: posted to the window of class "KvPro" or to every top-level window). With
// neither (a process without windows) errors go to ShowEngineErrorFromAnyThread and window
// messages are dropped.
class NotifierSink {
 public:
  virtual ~NotifierSink() = default;
  // Notifier thread (or the thread that calls Flush).
  virtual void Deliver(const NotifierItem& item) = 0;
};

class UiNotifier final : public UiPoster {
 public:
  UiNotifier();
  ~UiNotifier() override;

  // Timer and input threads: never block or allocate; a full queue drops the message.
  void PostToFrame(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept override;
  void Broadcast(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept override;
  void PushError(int code) noexcept;
  // The retire handler runs on the notifier thread, in order with the messages around it.
  void PushRetire() noexcept;

  // UI thread. Starts the thread on first use.
  void EnsureStarted();
  // UI thread (library unload). Delivers what is queued and ends the thread.
  void Shutdown();
  // Any non-real-time thread: returns when everything pushed before the call has been delivered.
  void Flush();

  // What a Retire item runs (set once by the playback code).
  void SetRetireHandler(void (*handler)());
  // Tests: replace the delivery (nullptr restores the windows' sink).
  void SetSink(NotifierSink* sink);
  // The engine's UI side, once at its start; the sink must live as long as the process.
  void SetWindowSink(NotifierSink* sink);

 private:
  void Push(const NotifierItem& item) noexcept;
  void Run();
  void DrainOnce();
  void Deliver(const NotifierItem& item);

  BoundedQueue<NotifierItem, 4096> queue_;
  std::atomic<std::uint32_t> pushed_{0};
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> accepted_{0};
  std::atomic<bool> stop_{false};
  std::atomic<NotifierSink*> sink_{nullptr};
  std::atomic<NotifierSink*> windowSink_{nullptr};
  std::atomic<void (*)()> retire_{nullptr};
  std::mutex startMutex_;
  std::mutex deliverMutex_;  // one deliverer at a time (the thread, or a Flush without it)
  std::thread thread_;
};

UiNotifier& Notifier();

}  // namespace kv
