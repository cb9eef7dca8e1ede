// A playback that follows the JACK transport. Where the transport stands decides what plays: timer
// tick j, counted from the top of the song, falls at transport frame floor(j x rate x 60 / (tempo x
// ticks per beat)) at the project's tempo, or where another timebase master's bar, beat and tick put
// it at the master's tempo. When the transport starts or moves, the playback goes to the first step
// boundary at or after the new place (in a song, the song position is the transport's bar less 1),
// hands over what is due first while the transport waits for it, and tells the transport it is
// ready; a frame-counting output holds those messages until the transport rolls and writes each at
// its transport frame. When the transport stops, the playback ends. A tempo change of the master
// takes effect at the first tick not yet handed over, where the master's place puts it.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/frame_grid.h"
#include "engine/jack_transport.h"
#include "engine/midi_device.h"

namespace kv {

class TransportPlayback {
 public:
  // UI thread, before the timer starts. `clock`: the output's frame counter, or nullptr for an
  // output on the steady clock (it gets each tick at the steady time of its transport frame).
  void Begin(EngineState& s, JackTransport& transport, FrameClock* clock, std::int64_t lookaheadNs, bool song);
  // Timer thread, at every poll.
  void Poll(EngineState& s);

 private:
  struct Place {
    std::uint32_t transportFrame = 0;
    bool foreignBbt = false;
    double bpm = 0;
    double beats = 0;
    double tickBeats = 0;
  };
  // The grid at the project's tempo from transport frame 0, or on another master's tempo where its
  // description of `place` puts it.
  FrameGrid GridAt(const EngineState& s, const Place& place, std::uint32_t sampleRate) const;
  // Ties the grid to the transport at `place` and goes to the first step at or after `earliest`.
  // False when a song has no position there.
  bool GoTo(EngineState& s, const Place& place, std::int64_t earliest, std::uint32_t sampleRate);
  // Keeps the grid on another master's description (or back on the project's tempo when it has
  // gone). False when a song has no position where the master now is.
  bool FollowMaster(EngineState& s, const TransportView& v);
  void Produce(EngineState& s, const TransportView& v, std::int64_t horizon);
  void End(EngineState& s);

  JackTransport* transport_ = nullptr;
  FrameClock* clock_ = nullptr;
  FrameGrid grid_;  // timer tick from the top of the song -> transport frame
  std::int64_t next_ = 0;
  std::int64_t lastFrame_ = 0;
  std::int64_t lookaheadNs_ = 0;
  std::int64_t lateLimit_ = 0;
  std::uint64_t handled_ = 0;
  bool placed_ = false;
  bool moved_ = false;  // the transport has started or moved during this playback
  bool fromMaster_ = false;
  double bpm_ = 0;
  bool song_ = false;
};

}  // namespace kv
