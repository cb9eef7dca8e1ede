// A playback on an output that counts JACK frames keeps time by that counter, not by the steady
// clock: the server's frames are what the synthesizers, recorders and sequencers beside it count.
// The start fixes an origin, the first cycle that begins at least the output's lookahead from now;
// timer tick k of the playback falls at origin + k x (sample rate x 60 / (tempo x ticks per beat))
// frames, computed exactly from the origin. The timer polls on the steady clock and hands over
// every tick whose frame is within the lookahead of the frame the server has reached, with that
// frame; the output writes each message at its frame. After a stall (an xrun, a server that
// stopped for a while) the grid stays where it was: ticks more than a step late are skipped, the
// playback goes on at the step where the server's counter now is.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/frame_grid.h"
#include "engine/midi_device.h"

namespace kv {

class FramePlayback {
 public:
  // UI thread, before the timer starts. Sets the playback's frame fields of `s` (and its steady
  // epoch, for what is stamped on the steady clock). False when the output has not run a cycle.
  bool Begin(EngineState& s, FrameClock& clock, std::int64_t lookaheadNs, bool song);
  // Timer thread, at every poll.
  void Poll(EngineState& s);

  // How often the timer polls: a fraction of the lookahead, so a tick is always in time.
  static constexpr std::int64_t kPollNs = 2'000'000;

 private:
  void SkipTo(EngineState& s, std::int64_t tick);

  FrameClock* clock_ = nullptr;
  FrameGrid grid_;
  std::int64_t next_ = 0;  // the next timer tick, counted from the top of the song
  std::int64_t leadFrames_ = 0;
  std::int64_t lateLimit_ = 0;
  bool song_ = false;
};

// The timer ticks of a playback per beat and per pattern pass.
std::int64_t TimerTicksPerBeat(const EngineState& s);
std::int64_t TimerTicksPerPattern(const EngineState& s);

}  // namespace kv
