// Following an external MIDI clock. The input thread stamps every clock (F8) and notes Start (FA),
// Song Position Pointer (F2), Continue (FB) and Stop (FC); the timer thread, polling at a short
// period, turns them into steps: step k of a beat with D divisions falls due when the clock count
// reaches 24k/D, and between clocks the time comes from the clock period.
//
// Incoming clocks jitter (USB, other programs). Each clock's time and the period come from a
// straight line fitted through the stamps of the last seven clocks (least squares): the line's
// value at the newest clock is its smoothed time, its slope the period. Jitter averages out, a
// tempo change is followed within six clocks, and no error accumulates from clock to clock. A
// step's time comes from the smoothed time of the last clock plus its distance from it in periods,
// predicted up to kPredictNs ahead so that it is not late; it is never earlier than the step
// before it, and each step is handed over exactly once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/engine_state.h"
#include "engine/kvlib2_export.h"

namespace kv {

class KVLIB2_EXPORT ClockFollower {
 public:
  // UI thread, before the playback starts: forgets everything of the last playback. Times count
  // `unitsPerSecond`: ns of the steady clock, or frames of a JACK server when the clock comes from a
  // JACK input and the steps go to a JACK output (the line is then fitted through the clocks'
  // frames and the steps are written at frames).
  void Reset(std::int64_t unitsPerSecond = 1'000'000'000, bool frames = false);
  bool CountsFrames() const { return frames_; }

  // Input thread: one real-time or system message (F8, FA, FB, FC, F2 with its data) at `stamp`.
  // Answers whether the message belonged to the clock.
  bool OnInput(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t stamp) noexcept;

  // Timer thread, every poll: hands over the steps whose time, less `lookahead`, has come; ends
  // the playback on Stop, on a clock lost for 2 s or out of 8-350 BPM.
  void Poll(EngineState& s, std::int64_t now, std::int64_t lookahead, bool song);

  // Timer thread: whether Start or Continue has come.
  bool Running() const { return running_; }

  static constexpr std::int64_t kLostNs = 2'000'000'000;
  // How far ahead of the last clock steps are predicted (at least one clock; no further than the
  // device's lookahead): a JACK period of 1024 frames at 48 kHz, so a step reaches a device that
  // wants its messages ahead before its cycle begins. A sudden tempo change shows in the steps of
  // this span after it.
  static constexpr std::int64_t kPredictNs = 25'000'000;

 private:
  std::int64_t Units(std::int64_t ns) const { return ns * unitsPerSecond_ / 1'000'000'000; }

  void ProcessClocks(std::int64_t upTo);
  void Begin(EngineState& s, std::int64_t positionSixteenths, bool song);
  void End(EngineState& s, int error);

  // Written by the input thread.
  static constexpr std::size_t kRing = 64;
  std::array<std::atomic<std::int64_t>, kRing> stamps_{};
  std::atomic<std::int64_t> clocks_{0};    // clocks received, all told
  std::atomic<std::int64_t> startAt_{-1};  // the index of the first clock after Start or Continue
  std::atomic<std::int64_t> startSixteenths_{0};
  std::atomic<std::int64_t> songPosition_{0};  // the last Song Position Pointer, in sixteenths
  std::atomic<std::int64_t> startsSeen_{0};
  std::atomic<bool> stopSeen_{false};

  // The timer thread's own.
  std::int64_t processed_ = 0;
  std::int64_t periodNs_ = 0;
  std::int64_t estimateNs_ = 0;  // the smoothed time of clock processed_ - 1
  std::int64_t startsHandled_ = 0;
  bool running_ = false;
  std::int64_t runStart_ = 0;     // clock index of the start position
  std::int64_t runPosition_ = 0;  // the start position, in clocks from the top of the song
  std::int64_t nextStep_ = 0;     // the next step to hand over, counted from the top
  std::int64_t lastDueNs_ = 0;
  std::int64_t clocksSinceTempo_ = 0;
  bool tempoShown_ = false;
  std::int64_t unitsPerSecond_ = 1'000'000'000;
  bool frames_ = false;
};

}  // namespace kv
