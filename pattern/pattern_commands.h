// The frame's commands for the pattern operations, the auto generator and the timing dialogs, and
// the grid click that a waiting Clear beat, Clear a line or auto generation takes. The dispatcher
// checks each command's preconditions (PlaybackOn, 100 patterns for Clone) before calling these.
#pragma once

namespace kv {

class FrameServices;
class PatternWindow;

// 30: the next pattern with its window; message 17 at 100 patterns, 22 when resources are low.
void NewPatternCommand(FrameServices& frame);
// 501: "COPYPATT", then the copy as a new pattern.
void ClonePatternCommand(FrameServices& frame);
// 502: empties the current pattern after its question.
void BlankPatternCommand(FrameServices& frame);
// 506: deletes the current pattern after its question; the windows follow their patterns.
void DeletePatternCommand(FrameServices& frame);
// 505: squeezes the empty patterns out; every pattern window closes and pattern 1's opens.
void PurgeCommand(FrameServices& frame);
// 503, 504, 21: arm the operation and show its prompt until the next click into a grid.
void ArmClearBeat(FrameServices& frame);
void ArmClearLine(FrameServices& frame);
void ArmAutoGenerator(FrameServices& frame);
// 507, 508: "COPYLINE" on the current pattern.
void CopyLineCommand(FrameServices& frame, bool move);
// 32: "DIVISIONBOX", then every open window of the patterns in use repaints.
void DivBeatCommand(FrameServices& frame);
// 34: "NEWTEMPOCHANGE", then the control bar's tempo field.
void TempoCommand(FrameServices& frame);
// 407: "TIMEBASE".
void TimeBaseCommand(FrameServices& frame);

// A left click on cell (line, step) of `clicked`, whose pattern has just become current: carries out
// the operation that waits for it, repaints the current pattern's window and marks the document
// modified. False when none waits; the click then toggles the hit.
bool ServePendingGridClick(FrameServices& frame, PatternWindow& clicked, int line, int step);

}  // namespace kv
