// Keeps what the engine's notifier thread delivers, so tests can wait for a message.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ui_notifier.h"

namespace kvtest {

// Registers itself as the notifier's sink for as long as it lives and records each delivered item
// under a mutex. Items and Clear flush the notifier before they touch the list, while WaitFor
// polls it until a match or the timeout.
class RecordingSink final : public kv::NotifierSink {
 public:
  RecordingSink() { kv::Notifier().SetSink(this); }
  ~RecordingSink() override {
    // Flushed and detached before the members go, as Deliver uses them.
    kv::Notifier().Flush();
    kv::Notifier().SetSink(nullptr);
  }
  void Deliver(const kv::NotifierItem& item) override {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
  }
  std::vector<kv::NotifierItem> Items() {
    kv::Notifier().Flush();
    std::lock_guard lock(mutex_);
    return items_;
  }
  void Clear() {
    kv::Notifier().Flush();
    std::lock_guard lock(mutex_);
    items_.clear();
  }
  // Waits until an item satisfies `match`; false after `timeout`.
  bool WaitFor(const std::function<bool(const kv::NotifierItem&)>& match,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      {
        // Held for one scan and released before the sleep, so Deliver can add items between polls.
        // `match` runs under this lock and must not call Items or Clear.
        std::lock_guard lock(mutex_);
        for (const auto& i : items_)
          if (match(i)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool WaitForMessage(int message, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    return WaitFor(
        [message](const kv::NotifierItem& i) {
          // Error items never match, whatever their message field holds.
          return i.kind != kv::NotifierItem::Kind::Error && i.message == message;
        },
        timeout);
  }

 private:
  std::mutex mutex_;
  std::vector<kv::NotifierItem> items_;
};

}  // namespace kvtest
