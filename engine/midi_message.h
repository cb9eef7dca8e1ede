// One short MIDI message (status and up to two data bytes) and the clock the engine schedules on.
#pragma once

#include <chrono>
#include <cstdint>

namespace kv {

using SteadyClock = std::chrono::steady_clock;
using SteadyTime = SteadyClock::time_point;

struct MidiMessage {
  std::uint8_t bytes[3] = {0, 0, 0};
  std::uint8_t size = 0;

  static MidiMessage Short(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    MidiMessage m;
    m.bytes[0] = status;
    m.bytes[1] = data1;
    m.bytes[2] = data2;
    m.size = ShortLength(status);
    return m;
  }
  // Bytes of a channel or system message with this status (program change and channel pressure
  // carry one data byte, MTC quarter frame and song select one, tune request and real time none).
  static std::uint8_t ShortLength(std::uint8_t status) {
    switch (status & 0xF0) {
      case 0xC0:
      case 0xD0:
        return 2;
      case 0xF0:
        if (status == 0xF1 || status == 0xF3) return 2;
        if (status == 0xF2) return 3;
        return 1;
      default:
        return 3;
    }
  }
  // The packed form of the old short-message calls: status in bits 0-7, data1 in 8-15, data2 in 16-23.
  std::uint32_t Packed() const {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16);
  }
  bool operator==(const MidiMessage& o) const {
    return size == o.size && bytes[0] == o.bytes[0] && (size < 2 || bytes[1] == o.bytes[1]) &&
           (size < 3 || bytes[2] == o.bytes[2]);
  }
};

inline std::int64_t ToNanoseconds(SteadyTime t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
inline SteadyTime FromNanoseconds(std::int64_t ns) {
  return SteadyTime(std::chrono::nanoseconds(ns));
}

}  // namespace kv
