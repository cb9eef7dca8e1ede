// The timing settings: the Div/Beat re-lay of every pattern in use onto a new grid, the tempo and
// its scroll bar, the time base choices. UI thread only; divisions, beats and tempo change only
// while nothing plays (the caller checks PlaybackOn), the time base at any time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kv {

inline constexpr std::array<int, 9> kDivisionChoices{2, 3, 4, 5, 6, 7, 8, 12, 16};
inline constexpr std::array<int, 2> kBeatChoices{3, 4};
bool IsDivisionsChoice(int divisions);
bool IsBeatsChoice(int beats);

// "DIVISIONBOX" radio buttons: 300 + divisions (302 to 316) and 330 + beats (333, 334).
inline constexpr int kDivisionRadioBase = 300;
inline constexpr int kBeatRadioBase = 330;

// Moves the hits of every pattern in use from the grid of the document's divisions and beats
// (S steps) to the grid of `divisions` x `beats` (S' steps): the hit at step k goes to
// k x S' / S, truncated, and is dropped at 64 or beyond; where old steps meet, the later one wins.
// Then stores the new values and marks the document modified. Unused slots are not touched.
// False, with nothing changed, when `divisions` or `beats` is not one of the choices.
bool RelayoutPatterns(Document& doc, int divisions, int beats);

// The same for one line of 64 steps, from a grid of `oldSteps` to one of `newSteps`.
std::array<std::uint8_t, kMaxSteps> RelayoutLine(const std::array<std::uint8_t, kMaxSteps>& line, int oldSteps,
                                                 int newSteps);

inline constexpr int kMinTempo = 8;
inline constexpr int kMaxTempo = 350;
inline constexpr int kMessageBadTempo = 5;
bool IsValidTempo(int tempo);

// Edit 1002 of "NEWTEMPOCHANGE" losing the focus: a number from 8 to 350 becomes the tempo and 0
// is answered; anything else (also empty or not a number) keeps the tempo and answers 5, the
// message to show.
int ApplyTypedTempo(Document& doc, std::string_view fieldText);

// The scroll bar's codes, with the values the old platform gave them.
enum class TempoScroll {
  LineLeft = 0,
  LineRight = 1,
  PageLeft = 2,
  PageRight = 3,
  ThumbPosition = 4,
  ThumbTrack = 5,
  Top = 6,
  Bottom = 7,
  EndScroll = 8
};
// The tempo after one scroll bar action: a line step of 1 within 8 to 350, the thumb's place when
// dragged; other codes keep it.
int TempoAfterScroll(int tempo, TempoScroll code, int thumbPosition);

// "TIMEBASE": the 15 ticks-per-beat choices in list order; the list always opens on row 3 (120).
inline constexpr std::array<int, 15> kTimeBaseChoices{48,  72,  96,  120, 144, 168, 192, 240,
                                                      288, 336, 384, 480, 576, 672, 768};
inline constexpr int kTimeBaseStartRow = 3;
std::optional<std::int16_t> TimeBaseForRow(int row);
// Text 1060: "Current Time Base:" and the value.
std::string TimeBaseCaption(int ticksPerBeat);
// OK of "TIMEBASE": the selected row's choice becomes the time base. False for a row outside the
// list, which changes nothing.
bool ApplyTimeBaseRow(Document& doc, int row);

}  // namespace kv
