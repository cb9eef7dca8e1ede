// When the autosave writes the recovery file: soon after the first change that follows a quiet
// spell, and never more often than once in a while, however busy the editing.
#pragma once

#include <chrono>
#include <optional>

namespace kv {

class AutosaveSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  struct Timing {
    // A burst of clicks goes into one copy: the copy waits this long after the first of them.
    Clock::duration settle = std::chrono::seconds(1);
    // The least time between two copies.
    Clock::duration minimumGap = std::chrono::seconds(30);
  };

  AutosaveSchedule() = default;
  explicit AutosaveSchedule(Timing timing) : timing_(timing) {}

  // The document now differs from the last copy. Only the first change of a run counts.
  void NoteChange(Clock::time_point now);
  // A copy was started at `now` (successful or not, it counts for the gap).
  void NoteWritten(Clock::time_point now);
  // Nothing is waiting to be copied (the document has no unsaved changes).
  void NoteNothingPending() { pendingSince_.reset(); }

  bool Pending() const { return pendingSince_.has_value(); }
  // Whether the copy is due at `now`.
  bool Due(Clock::time_point now) const;

 private:
  Timing timing_;
  std::optional<Clock::time_point> pendingSince_;
  std::optional<Clock::time_point> lastWritten_;
};

}  // namespace kv
