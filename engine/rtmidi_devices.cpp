#include "engine/rtmidi_devices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <rtmidi/RtMidi.h>

#include "engine/bounded_queue.h"
#include "engine/engine_errors.h"
#include "engine/jack_client_name.h"
#include "engine/jack_watch.h"
#include "engine/periodic_timer.h"

namespace kv {

namespace {

// The program's clients as RtMidi names them to the system (the ALSA sequencer or JACK).
std::string OutputClient() {
  return JackClientName("Out");
}
std::string InputClient() {
  return JackClientName("In");
}

// RtMidi reports through this instead of printing or throwing once a port object exists.
void QuietRtMidiError(RtMidiError::Type, const std::string&, void*) {}

std::vector<RtMidi::Api> CompiledApis() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  apis.erase(std::remove(apis.begin(), apis.end(), RtMidi::RTMIDI_DUMMY), apis.end());
  // Without a sequencer device there is no ALSA MIDI at all, and RtMidi would print its failure
  // before throwing: do not ask.
  std::error_code ec;
  if (!std::filesystem::exists("/dev/snd/seq", ec))
    apis.erase(std::remove(apis.begin(), apis.end(), RtMidi::LINUX_ALSA), apis.end());
  // The same for JACK with no server running.
  if (std::find(apis.begin(), apis.end(), RtMidi::UNIX_JACK) != apis.end() && !JackServerRunning())
    apis.erase(std::remove(apis.begin(), apis.end(), RtMidi::UNIX_JACK), apis.end());
  return apis;
}

template <typename Port>
std::vector<RtMidiPort> ListPorts(const std::string& client) {
  std::vector<RtMidiPort> ports;
  std::vector<std::string> names;
  for (RtMidi::Api api : CompiledApis()) {
    try {
      Port midi(api, client);
      midi.setErrorCallback(&QuietRtMidiError, nullptr);
      const unsigned count = midi.getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        const std::string raw = midi.getPortName(i);
        if (raw.empty() || IsOwnPortName(raw)) continue;
        ports.push_back({static_cast<int>(api), i, StablePortName(raw), raw});
      }
    } catch (const RtMidiError&) {
      // This API has no system to talk to here (no ALSA sequencer, no JACK server): skip it.
    }
  }
  for (const auto& p : ports) names.push_back(p.name);
  MakeNamesUnique(names);
  for (std::size_t i = 0; i < ports.size(); ++i) ports[i].name = names[i];
  return ports;
}

// The port's number now, looked up again by its stable name (numbers shift as devices come and go).
template <typename Port>
bool FindPortNow(const RtMidiPort& wanted, const std::string& client, RtMidiPort& found) {
  for (const auto& p : ListPorts<Port>(client)) {
    if (p.api == wanted.api && p.name == wanted.name) {
      found = p;
      return true;
    }
  }
  return false;
}

// An ALSA port that disappears (a USB interface unplugged) leaves RtMidi sending into nothing:
// look for the port by name twice a second.
class PortPresenceWatch {
 public:
  PortPresenceWatch(RtMidiPort port, bool output) : port_(std::move(port)), output_(output) {
    thread_ = std::thread([this] { Run(); });
  }
  ~PortPresenceWatch() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool Lost() const noexcept { return lost_.load(std::memory_order_acquire); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; })) {
      lock.unlock();
      RtMidiPort now;
      const bool present = output_ ? FindPortNow<RtMidiOut>(port_, OutputClient(), now)
                                   : FindPortNow<RtMidiIn>(port_, InputClient(), now);
      if (!present) lost_.store(true, std::memory_order_release);
      lock.lock();
    }
  }

  RtMidiPort port_;
  bool output_;
  std::atomic<bool> lost_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// How a device notices it is gone: JACK's shutdown callback, or the ALSA port disappearing.
struct LossWatch {
  std::unique_ptr<JackWatch> jack;
  std::unique_ptr<PortPresenceWatch> presence;

  void Arm(const RtMidiPort& port, bool output) {
    if (port.api == RtMidi::UNIX_JACK) {
      jack = JackWatch::Open();
    } else if (port.api == RtMidi::LINUX_ALSA) {
      presence = std::make_unique<PortPresenceWatch>(port, output);
    }
  }
  bool Lost() const noexcept { return (jack && jack->Lost()) || (presence && presence->Lost()); }
};

class RtMidiOutputDevice final : public OutputDevice {
 public:
  RtMidiOutputDevice(std::unique_ptr<RtMidiOut> out, const RtMidiPort& port) : out_(std::move(out)) {
    watch_.Arm(port, true);
    // A JACK connection is made by the server a little later; the first tick must not go out
    // before it exists.
    if (watch_.jack) watch_.jack->WaitForConnection(port.raw, OutputClient(), 500);
  }
  ~RtMidiOutputDevice() override {
    // A JACK client whose server died cannot be closed cleanly by RtMidi (it would wait for a
    // server that is gone); it is left to the process exit.
    if (watch_.jack && watch_.jack->Lost()) (void)out_.release();
  }
  void Send(const MidiMessage& message, SteadyTime) noexcept override {
    lock_.lock();
    try {
      out_->sendMessage(message.bytes, message.size);
    } catch (...) {
      // RtMidi reports through the quiet callback; nothing may escape a real-time thread.
    }
    lock_.unlock();
  }
  bool Lost() const noexcept override { return watch_.Lost(); }

 private:
  std::unique_ptr<RtMidiOut> out_;
  SpinLock lock_;
  LossWatch watch_;
};

class RtMidiInputDevice final : public InputDevice {
 public:
  RtMidiInputDevice(InputCallback callback, const RtMidiPort& port) : callback_(callback) { watch_.Arm(port, false); }
  ~RtMidiInputDevice() override {
    Stop();
    if (watch_.jack && watch_.jack->Lost()) {
      (void)in_.release();
    } else if (in_) {
      in_->cancelCallback();
      in_->closePort();
    }
  }
  bool Open(RtMidi::Api api, unsigned index) {
    try {
      in_ = std::make_unique<RtMidiIn>(api, InputClient());
      in_->setErrorCallback(&QuietRtMidiError, nullptr);
      // Clock, Start, Continue and Stop are followed; active sensing is not.
      in_->ignoreTypes(true, false, true);
      in_->setCallback(&RtMidiInputDevice::OnMessage, this);
      in_->openPort(index, "in");
      return in_->isPortOpen();
    } catch (const RtMidiError&) {
      return false;
    }
  }
  void Start() override { started_.store(true, std::memory_order_release); }
  void Stop() override { started_.store(false, std::memory_order_release); }
  bool Lost() const noexcept override { return watch_.Lost(); }

 private:
  // RtMidi's input thread (JACK's process thread for JACK ports).
  static void OnMessage(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<RtMidiInputDevice*>(user);
    if (!self->started_.load(std::memory_order_acquire) || !message) return;
    const std::size_t n = message->size();
    if (n == 0 || n > 3) return;
    MidiMessage m;
    for (std::size_t i = 0; i < n; ++i) m.bytes[i] = (*message)[i];
    m.size = static_cast<std::uint8_t>(n);
    self->callback_(MIM_DATA, m.Packed(), SteadyNowNs(), kNoFrame);
  }

  InputCallback callback_;
  std::unique_ptr<RtMidiIn> in_;
  std::atomic<bool> started_{false};
  LossWatch watch_;
};

}  // namespace

std::string StablePortName(const std::string& raw) {
  // Strip a trailing " N:M" (decimal client and port numbers).
  std::size_t end = raw.size();
  std::size_t i = end;
  auto digitsBack = [&](std::size_t from) {
    std::size_t j = from;
    while (j > 0 && raw[j - 1] >= '0' && raw[j - 1] <= '9') --j;
    return j;
  };
  i = digitsBack(end);
  if (i == end || i == 0 || raw[i - 1] != ':') return raw;
  const std::size_t colon = i - 1;
  const std::size_t start = digitsBack(colon);
  if (start == colon || start == 0 || raw[start - 1] != ' ') return raw;
  std::string name = raw.substr(0, start - 1);
  return name.empty() ? raw : name;
}

void MakeNamesUnique(std::vector<std::string>& names) {
  std::map<std::string, int> seen;
  for (auto& n : names) {
    const int count = ++seen[n];
    if (count > 1) n += " #" + std::to_string(count);
  }
}

bool IsJackPort(const RtMidiPort& port) {
  return port.api == RtMidi::UNIX_JACK;
}

std::vector<RtMidiPort> ListRtMidiOutputs() {
  return ListPorts<RtMidiOut>(OutputClient());
}

std::vector<RtMidiPort> ListRtMidiInputs() {
  return ListPorts<RtMidiIn>(InputClient());
}

std::unique_ptr<OutputDevice> OpenRtMidiOutput(const RtMidiPort& port, int& error) {
  RtMidiPort now;
  if (!FindPortNow<RtMidiOut>(port, OutputClient(), now)) {
    error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  try {
    auto out = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(now.api), OutputClient());
    out->setErrorCallback(&QuietRtMidiError, nullptr);
    out->openPort(now.index, "out");
    if (!out->isPortOpen()) {
      error = MMSYSERR_ALLOCATED;
      return nullptr;
    }
    error = MMSYSERR_NOERROR;
    return std::make_unique<RtMidiOutputDevice>(std::move(out), now);
  } catch (const RtMidiError& e) {
    error = e.getType() == RtMidiError::MEMORY_ERROR ? MMSYSERR_NOMEM : MMSYSERR_ERROR;
    return nullptr;
  }
}

std::unique_ptr<InputDevice> OpenRtMidiInput(const RtMidiPort& port, InputCallback callback, int& error) {
  RtMidiPort now;
  if (!FindPortNow<RtMidiIn>(port, InputClient(), now)) {
    error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  auto device = std::make_unique<RtMidiInputDevice>(callback, now);
  if (!device->Open(static_cast<RtMidi::Api>(now.api), now.index)) {
    error = MMSYSERR_ALLOCATED;
    return nullptr;
  }
  error = MMSYSERR_NOERROR;
  return device;
}

}  // namespace kv
