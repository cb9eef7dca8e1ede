#include "engine/loopback_devices.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/bounded_queue.h"
#include "engine/periodic_timer.h"

namespace kv {

namespace {

// Room for a long real-time test (an hour of 16th notes at the fastest tempo and more); messages
// past it are counted but not kept, so the recording never allocates.
constexpr std::size_t kLogCapacity = 1 << 20;

struct OutputLog {
  SpinLock lock;
  std::atomic<std::size_t> count{0};
  std::array<RecordedMessage, kLogCapacity> entries;
};

OutputLog& Log() {
  static auto* log = new OutputLog;  // big: kept off the stack and never destroyed at exit
  return *log;
}

std::atomic<int> openOutputs{0};
std::atomic<std::int64_t> lookaheadNs{0};
std::atomic<bool> lost{false};

class LoopbackOutput final : public OutputDevice {
 public:
  LoopbackOutput() { openOutputs.fetch_add(1); }
  ~LoopbackOutput() override { openOutputs.fetch_sub(1); }
  void Send(const MidiMessage& message, SteadyTime due) noexcept override {
    OutputLog& log = Log();
    const std::int64_t now = SteadyNowNs();
    log.lock.lock();
    const std::size_t i = log.count.load(std::memory_order_relaxed);
    if (i < kLogCapacity) log.entries[i] = {message, ToNanoseconds(due), now};
    log.count.store(i + 1, std::memory_order_release);
    log.lock.unlock();
  }
  std::chrono::nanoseconds Lookahead() const noexcept override { return std::chrono::nanoseconds(lookaheadNs.load()); }
  bool Lost() const noexcept override { return lost.load(); }
};

// The open input: its callback, published for the driving test thread.
std::atomic<InputCallback> inputCallback{nullptr};
std::atomic<bool> inputStarted{false};

class LoopbackInput final : public InputDevice {
 public:
  explicit LoopbackInput(InputCallback callback) { inputCallback.store(callback); }
  ~LoopbackInput() override {
    Stop();
    inputCallback.store(nullptr);
  }
  void Start() override { inputStarted.store(true); }
  void Stop() override { inputStarted.store(false); }
  bool Lost() const noexcept override { return lost.load(); }
};

}  // namespace

bool LoopbackDevicesEnabled() {
  const char* v = std::getenv("KVPRO_VIRTUAL_MIDI");
  return v && std::strcmp(v, "1") == 0;
}

std::unique_ptr<OutputDevice> OpenLoopbackOutput() {
  lost.store(false);
  return std::make_unique<LoopbackOutput>();
}

std::unique_ptr<InputDevice> OpenLoopbackInput(InputCallback callback) {
  lost.store(false);
  return std::make_unique<LoopbackInput>(callback);
}

std::vector<RecordedMessage> LoopbackOutputLog() {
  OutputLog& log = Log();
  log.lock.lock();
  const std::size_t n = std::min(log.count.load(), kLogCapacity);
  std::vector<RecordedMessage> copy(log.entries.begin(), log.entries.begin() + static_cast<std::ptrdiff_t>(n));
  log.lock.unlock();
  return copy;
}

void ClearLoopbackOutputLog() {
  OutputLog& log = Log();
  log.lock.lock();
  log.count.store(0);
  log.lock.unlock();
}

int OpenLoopbackOutputs() {
  return openOutputs.load();
}

void SetLoopbackLookaheadNs(std::int64_t ns) {
  lookaheadNs.store(ns);
}

void SetLoopbackLost(bool value) {
  lost.store(value);
}

bool LoopbackInputSend(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  return LoopbackInputSendAt(status, data1, data2, SteadyNowNs());
}

bool LoopbackInputSendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t arrivedNs) {
  // A test may drive the input while the UI thread stops the playback; the callback pointer and
  // the started flag are read once each, as a driver's thread would see them.
  const InputCallback callback = inputCallback.load();
  if (!callback || !inputStarted.load()) return false;
  const MidiMessage m = MidiMessage::Short(status, data1, data2);
  callback(MIM_DATA, m.Packed(), arrivedNs, kNoFrame);
  return true;
}

}  // namespace kv
