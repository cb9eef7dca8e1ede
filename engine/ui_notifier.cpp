/*
 * Producer threads put small items into a bounded queue, and one worker thread takes them out in
 * order and hands them to a sink, the retire handler or the error display. Counts of accepted and
 * delivered items let Flush wait, while a third count wakes the worker. When no worker is running,
 * Flush drains the queue on the caller's thread instead.
 */
#include "engine/ui_notifier.h"

#include "engine/engine_errors.h"

namespace kv {

UiNotifier& Notifier() {
  static UiNotifier notifier;
  return notifier;
}

UiNotifier::UiNotifier() = default;

UiNotifier::~UiNotifier() {
  Shutdown();
}

void UiNotifier::Push(const NotifierItem& item) noexcept {
  // A dropped item moves no counter, so Flush never waits for it.
  if (!queue_.TryPush(item)) return;
  accepted_.fetch_add(1, std::memory_order_acq_rel);
  pushed_.fetch_add(1, std::memory_order_release);
  pushed_.notify_one();
}

void UiNotifier::PostToFrame(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept {
  Push({NotifierItem::Kind::PostToFrame, message, wParam, lParam});
}

void UiNotifier::Broadcast(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept {
  Push({NotifierItem::Kind::Broadcast, message, wParam, lParam});
}

void UiNotifier::PushError(int code) noexcept {
  Push({NotifierItem::Kind::Error, code, 0, 0});
}

void UiNotifier::PushRetire() noexcept {
  Push({NotifierItem::Kind::Retire, 0, 0, 0});
}

void UiNotifier::SetRetireHandler(void (*handler)()) {
  retire_.store(handler, std::memory_order_release);
}

void UiNotifier::SetSink(NotifierSink* sink) {
  sink_.store(sink, std::memory_order_release);
}

void UiNotifier::SetWindowSink(NotifierSink* sink) {
  windowSink_.store(sink, std::memory_order_release);
}

void UiNotifier::EnsureStarted() {
  std::lock_guard lock(startMutex_);
  if (thread_.joinable()) return;
  stop_.store(false, std::memory_order_release);
  thread_ = std::thread([this] { Run(); });
}

void UiNotifier::Shutdown() {
  {
    std::lock_guard lock(startMutex_);
    if (thread_.joinable()) {
      stop_.store(true, std::memory_order_release);
      // Nothing is queued here, but the count must change because the worker's wait ends only on a
      // new value.
      pushed_.fetch_add(1, std::memory_order_release);
      pushed_.notify_one();
      thread_.join();
    }
  }
  DrainOnce();
}

void UiNotifier::Flush() {
  // With 5 accepted and 3 delivered, the loop below waits for two more; later pushes do not extend
  // it.
  const std::uint64_t target = accepted_.load(std::memory_order_acquire);
  bool running;
  {
    std::lock_guard lock(startMutex_);
    running = thread_.joinable();
  }
  if (!running) {
    DrainOnce();
    return;
  }
  while (delivered_.load(std::memory_order_acquire) < target) std::this_thread::yield();
}

void UiNotifier::DrainOnce() {
  std::lock_guard lock(deliverMutex_);
  NotifierItem item;
  while (queue_.TryPop(item)) {
    Deliver(item);
    delivered_.fetch_add(1, std::memory_order_acq_rel);
  }
}

void UiNotifier::Run() {
  for (;;) {
    // Read before the drain: a push during it changes the count, so the wait below returns at once
    // instead of leaving that item queued.
    const std::uint32_t seen = pushed_.load(std::memory_order_acquire);
    DrainOnce();
    if (stop_.load(std::memory_order_acquire)) return;
    pushed_.wait(seen, std::memory_order_acquire);
  }
}

void UiNotifier::Deliver(const NotifierItem& item) {
  if (item.kind == NotifierItem::Kind::Retire) {
    if (auto handler = retire_.load(std::memory_order_acquire)) handler();
    return;
  }
  NotifierSink* sink = sink_.load(std::memory_order_acquire);
  // Looked up for each item, so a new sink takes effect from the next one.
  if (!sink) sink = windowSink_.load(std::memory_order_acquire);
  if (sink) {
    sink->Deliver(item);
  } else if (item.kind == NotifierItem::Kind::Error) {
    ShowEngineErrorFromAnyThread(item.message);
  }
}

}  // namespace kv
