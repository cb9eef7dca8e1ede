// A tick grid on a frame counter, exact at any tempo: tick k falls at
// anchorFrame + floor((k - anchorTick) x numerator / denominator). For a playback the period is
// sample rate x 60 / (tempo x ticks per beat) frames; every tick is computed from the anchor, so
// nothing accumulates however long it plays. A tempo change moves the anchor to the tick where it
// takes effect.
#pragma once

#include <cstdint>

namespace kv {

class FrameGrid {
 public:
  FrameGrid() = default;
  FrameGrid(std::int64_t anchorFrame, std::int64_t anchorTick, std::int64_t numerator, std::int64_t denominator)
      : anchorFrame_(anchorFrame),
        anchorTick_(anchorTick),
        numerator_(numerator > 0 ? numerator : 1),
        denominator_(denominator > 0 ? denominator : 1) {}

  // Tempo in thousandths of a beat per minute, so that a tempo that is not whole (another program's)
  // is followed too.
  static FrameGrid ForTempo(std::int64_t anchorFrame, std::int64_t anchorTick, std::uint32_t sampleRate,
                            std::int64_t milliBpm, std::int64_t ticksPerBeat) {
    return FrameGrid(anchorFrame, anchorTick, static_cast<std::int64_t>(sampleRate) * 60'000, milliBpm * ticksPerBeat);
  }

  // The frame of tick `tick` (before the anchor too).
  std::int64_t FrameOf(std::int64_t tick) const {
    return anchorFrame_ + FloorDiv(static_cast<Wide>(tick - anchorTick_) * numerator_, denominator_);
  }
  // The first tick whose frame is `frame` or later.
  std::int64_t FirstTickAtOrAfter(std::int64_t frame) const {
    // floor(d x n / den) >= m exactly when d x n >= m x den.
    return anchorTick_ + CeilDiv(static_cast<Wide>(frame - anchorFrame_) * denominator_, numerator_);
  }
  // The same grid from tick `tick` on, at the period `numerator / denominator`.
  FrameGrid WithPeriodFrom(std::int64_t tick, std::int64_t numerator, std::int64_t denominator) const {
    return FrameGrid(FrameOf(tick), tick, numerator, denominator);
  }

  std::int64_t AnchorFrame() const { return anchorFrame_; }
  std::int64_t AnchorTick() const { return anchorTick_; }
  std::int64_t Numerator() const { return numerator_; }
  std::int64_t Denominator() const { return denominator_; }

 private:
  __extension__ using Wide = __int128;
  static std::int64_t FloorDiv(Wide a, std::int64_t b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<std::int64_t>(q);
  }
  static std::int64_t CeilDiv(Wide a, std::int64_t b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) == (b < 0))) ++q;
    return static_cast<std::int64_t>(q);
  }

  std::int64_t anchorFrame_ = 0;
  std::int64_t anchorTick_ = 0;
  std::int64_t numerator_ = 1;
  std::int64_t denominator_ = 1;
};

}  // namespace kv
