/*
 * Remembers the first uncopied change and the last copy, and works out from the two when the next
 * copy is due.
 */
#include "document/autosave_schedule.h"

#include <algorithm>

namespace kv {

void AutosaveSchedule::NoteChange(Clock::time_point now) {
  if (!pendingSince_) pendingSince_ = now;
}

void AutosaveSchedule::NoteWritten(Clock::time_point now) {
  lastWritten_ = now;
  pendingSince_.reset();
}

bool AutosaveSchedule::Due(Clock::time_point now) const {
  if (!pendingSince_) return false;
  Clock::time_point due = *pendingSince_ + timing_.settle;
  // With the default timing, a copy at 0 s and a change at 5 s give 30 s, not 6 s.
  if (lastWritten_) due = std::max(due, *lastWritten_ + timing_.minimumGap);
  return now >= due;
}

}  // namespace kv
