// The engine's one global state, shared by the UI thread, the timer thread and the MIDI input
// thread. Every field another thread can touch is atomic, so the callbacks need no lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/document.h"
#include "engine/midi_device.h"

namespace kv {

class ClockFollower;

// Where the tick and input functions post their window messages (WMU_POSITION, WMU_RECORD_NOTE,
// WMU_PLAY_STOPPED). Called on the timer and input threads: must not allocate, block or call Qt.
class UiPoster {
 public:
  virtual ~UiPoster() = default;
  virtual void PostToFrame(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept = 0;
  virtual void Broadcast(int message, std::uintptr_t wParam, std::intptr_t lParam) noexcept = 0;
};

struct EngineState {
  // Device and control fields.
  std::atomic<std::int16_t> mapperListed{0};
  std::atomic<std::int16_t> midiThru{0};
  std::atomic<std::int16_t> playing{0};
  std::atomic<std::int16_t> inputOpen{0};
  std::atomic<std::int16_t> firstTickDone{0};
  // MIDI clock out ("Clock Out" in KVPRO.INI), read at each KVPLAYBACK.
  std::atomic<std::int16_t> clockOut{0};
  // The timer's ticks per step and per clock of this playback (clock out: see midi_clock.h), and
  // whether Start or Continue went out, so that exactly one Stop follows.
  std::atomic<int> ticksPerStep{1};
  std::atomic<int> ticksPerClock{0};
  std::atomic<std::int16_t> clockStarted{0};
  // Following an external clock ("Clock In"): the follower of this playback, which takes the
  // input's clock messages; and whether notes from the input are only thru and not recorded
  // (pattern and song playback follow the input without recording from it).
  std::atomic<ClockFollower*> follower{nullptr};
  std::atomic<std::int16_t> followOnly{0};

  // Playback fields, copied from the arguments of KVPLAYBACK.
  std::atomic<std::uint8_t*> patterns{nullptr};
  std::atomic<KitEntry*> kit{nullptr};
  std::atomic<std::int16_t> divisionsPerBeat{0};
  std::atomic<std::int16_t> tempo{0};
  std::atomic<std::int16_t> mode{0};
  std::atomic<std::atomic<std::int16_t>*> currentPattern{nullptr};
  std::atomic<std::int16_t> channel{0};
  std::atomic<std::int16_t> beatsPerMeasure{0};
  std::atomic<const std::int16_t*> stepTable{nullptr};
  std::atomic<const std::int8_t*> songBuffer{nullptr};
  std::atomic<std::int16_t> songStart{0};

  // The entry of the step table and of the song buffer being played, as indexes.
  std::atomic<int> stepPos{0};
  std::atomic<int> songPos{0};

  // The column the input callback stamps notes with: the last tick's column once that tick is due,
  // the one before it while the last tick is still ahead (devices that receive ticks early).
  // Packed as column of the last tick (bits 0-7), the column before it (8-15) and the due time of
  // the last tick in ns of the steady clock (16-63, relative to `epochNs`), so one load reads all.
  std::atomic<std::uint64_t> stampState{0};
  std::atomic<std::int64_t> epochNs{0};

  // The due time of the tick being played (steady clock, ns), set before each tick function runs.
  std::atomic<std::int64_t> tickDueNs{0};

  // A playback on an output that counts JACK frames schedules on frames: the server's counter from
  // an origin fixed at the start, or the transport's position. `frameClock` is that output's (null
  // for a playback on the steady clock); `tickDueFrame` the frame of the tick being played.
  std::atomic<FrameClock*> frameClock{nullptr};
  std::atomic<FrameBase> frameBase{FrameBase::Server};
  std::atomic<std::int64_t> tickDueFrame{kNoFrame};
  std::atomic<std::int64_t> originFrame{0};
  // What turns a server frame (an input event's) into the playback's frame: 0 on the server's
  // counter; the transport's position less the server's frame while following the transport.
  std::atomic<std::int64_t> playbackFrameOffset{0};
  // As stampState, with the last tick's due frame relative to originFrame in bits 16-63.
  std::atomic<std::uint64_t> stampFrames{0};
  // The timer tick (counted from the top of the song) at which clock out starts with Start, or
  // with Song Position Pointer and Continue.
  std::atomic<std::int64_t> clockRunStart{0};

  // Where the messages go. Set for the whole playback before the timer starts.
  std::atomic<OutputDevice*> output{nullptr};
  std::atomic<UiPoster*> poster{nullptr};
  // What the end of a song calls (KVSTOPPLAY for the library's own state).
  std::atomic<void (*)(EngineState&)> stop{nullptr};
};

// The library's state.
EngineState& Engine();

}  // namespace kv
