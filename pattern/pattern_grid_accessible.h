// What assistive tools (screen readers) see of a pattern window: the window, named by its caption,
// with its four buttons and, as its last child, the grid as a table of 25 lines by the steps of the
// measure. Each cell is named by the pattern, the line's instrument and key, the step's beat and
// division and the loudness; its press action toggles it as a left click would. UI thread only.
#pragma once

class QAccessibleEvent;

namespace kv {

class PatternWindow;

// Registers the interfaces with Qt's accessibility; calls after the first do nothing.
void InstallPatternGridAccessibility();

// The keyboard's cell of `window` moved, or ended (the window itself then holds the focus).
void AnnounceGridFocus(PatternWindow& window);

// Cell (line, step) of `window` changed its loudness.
void AnnounceGridCellChanged(PatternWindow& window, int line, int step);

// Every announcement above also goes to `listener` (nullptr: none), with or without a screen reader
// connected: the platform drops events while no assistive tool listens, and tests must hear them.
void SetGridAnnouncementListener(void (*listener)(QAccessibleEvent*));

}  // namespace kv
