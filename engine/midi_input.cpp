/*
 * Handles short messages arriving from the input driver and sends single messages while nothing
 * plays. ReceiveInput hands system messages to the clock follower and filters the rest down to
 * Note Ons of one channel, which it echoes first and then posts to the frame with their recorded
 * column. The shared state is read through atomics, as other threads may change it during an
 * event. When an output frame clock is present and the event carries a frame, echo and column both
 * use that frame; otherwise both use the arrival time.
 */
#include "engine/midi_input.h"

#include "engine/clock_follower.h"
#include "engine/device_config.h"
#include "engine/engine_api.h"
#include "engine/periodic_timer.h"
#include "engine/playback.h"

namespace kv {

void ReceiveInput(EngineState& s, std::uint32_t messageCode, std::uint32_t packed, std::int64_t nowNs,
                  std::int64_t frame) {
  if (messageCode != MIM_DATA) return;
  // A stop on the timer thread leaves the input running until the notifier closes it.
  if (!s.inputOpen.load(std::memory_order_acquire)) return;
  // The event's frame on the output's own growing counter, when both count the same server's frames.
  FrameClock* clock = frame != kNoFrame ? s.frameClock.load(std::memory_order_acquire) : nullptr;
  // Widening takes the signed 32-bit distance from the last cycle, so an event just before it also
  // lands right: first frame 1000 and event frame 990 give 990, not a value one wrap ahead.
  const std::int64_t serverFrame = clock ? clock->LastCycle().Widen(static_cast<std::uint32_t>(frame)) : kNoFrame;
  const auto status = static_cast<std::uint8_t>(packed & 0xFF);
  const auto key = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
  const auto velocity = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
  if (status >= 0xF0) {
    // Everything from F0 up ends here, with or without a follower, so system messages are neither
    // echoed nor recorded. The follower decides which unit it is given, frames or nanoseconds.
    if (ClockFollower* follower = s.follower.load(std::memory_order_acquire))
      follower->OnInput(status, key, velocity, follower->CountsFrames() ? serverFrame : nowNs);
    return;
  }
  if (s.followOnly.load(std::memory_order_relaxed)) return;
  // The channel counts from 1, so channel 10 gives 0x99. Note Offs fail the comparison below, but
  // a Note On with velocity 0 passes and is echoed and posted like the others.
  const auto noteOn = static_cast<std::uint8_t>((s.channel.load(std::memory_order_relaxed) + 0x8F) & 0xFF);
  if (status != noteOn) return;
  if (s.midiThru.load(std::memory_order_relaxed)) {
    const MidiMessage echo = MidiMessage::Short(noteOn, key, velocity);
    if (clock) {
      // Not droppable: an echo whose frame has already passed still sounds, at the start of the
      // next cycle.
      clock->SendAtFrame(echo, serverFrame, FrameBase::Server, false);
    } else if (OutputDevice* out = s.output.load(std::memory_order_acquire)) {
      out->Send(echo, FromNanoseconds(nowNs));
    }
  }
  const int column = clock ? StampColumnAtFrame(s, serverFrame + s.playbackFrameOffset.load(std::memory_order_relaxed))
                           : StampColumn(s, nowNs);
  // Key in the low 16 bits, velocity above it: key 36 with velocity 100 becomes 0x640024.
  const auto lParam = static_cast<std::intptr_t>((static_cast<std::uint32_t>(velocity) << 16) | key);
  if (UiPoster* poster = s.poster.load(std::memory_order_acquire))
    poster->PostToFrame(WMU_RECORD_NOTE, static_cast<std::uintptr_t>(column), lParam);
}

}  // namespace kv

using namespace kv;

// This callback shape carries no frame, so the event is stamped with the steady time of this call
// and takes the nanosecond path throughout.
void MIDIRECFUNC(std::uintptr_t, std::uint32_t message, std::uintptr_t, std::uintptr_t param1, std::uintptr_t) {
  ReceiveInput(Engine(), message, static_cast<std::uint32_t>(param1), SteadyNowNs());
}

void KVSENDMIDIEVENT(std::int16_t status, std::int16_t data1, std::int16_t data2) {
  // During a playback the call does nothing, so no second output is opened beside the one in use.
  if (Engine().playing.load()) return;
  OpenedOutput out = OpenOutputDevice();
  if (!out.device) return;
  // Only a real status byte makes a message; data bytes keep to 7 bits so the wire stays valid.
  const auto statusByte = static_cast<std::uint8_t>(status & 0xFF);
  if (statusByte < 0x80) return;
  out.device->Send(
      MidiMessage::Short(statusByte, static_cast<std::uint8_t>(data1 & 0x7F), static_cast<std::uint8_t>(data2 & 0x7F)),
      SteadyClock::now());
}
