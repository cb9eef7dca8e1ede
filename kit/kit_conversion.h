// Kit conversion: moves every pattern from the current kit's lines to a destination kit's lines,
// and the ".cnv" file that keeps such an assignment (410 bytes: description 30, map 26 x 16-bit,
// destination kit 312, destination kit name 16; no header).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kv {

inline constexpr std::size_t kConversionFileBytes = 410;
inline constexpr int kConversionDescriptionBytes = 30;
inline constexpr int kConversionDescriptionChars = 28;

// What the conversion dialog works on. It outlives the dialog: the description and the destination
// kit stay from one opening to the next, the map and the assigned flag are reset by BeginConversion.
struct ConversionState {
  ConversionState();

  std::array<char, kConversionDescriptionBytes> description{};
  // Entry i: the destination line that line i of the current kit becomes. Entry 25 is only kept and
  // stored; a value outside 0 to 24 (only a damaged file holds one) sends its line nowhere.
  std::array<std::int16_t, kKitEntries> map{};
  DrumKit destinationKit;
  std::array<char, kKitNameBytes> destinationKitName{};
  // A destination kit was loaded or a conversion file read since the dialog opened.
  bool assigned = false;

  std::string Description() const;
  std::string DestinationKitName() const;
};

// The dialog opens: nothing assigned yet, every line stays where it is.
void BeginConversion(ConversionState& state);

// Every line to itself (0, 1, ..., 25).
void ResetConversionMap(ConversionState& state);

// "New": reads up to 312 bytes of a kit file into the destination kit (a short file changes only the
// bytes it holds), names it after the file (at most 15 characters), clears the description, resets
// the map and marks the conversion assigned. False (message 1) when the file cannot be opened; the
// state is then unchanged.
bool LoadDestinationKit(ConversionState& state, const std::string& path);

// "Load": reads a conversion file item after item (an item cut short keeps the rest of its bytes;
// bytes after the 410th are not read) and marks the conversion assigned. The number of bytes read,
// or nullopt (message 1) when the file cannot be opened; the state is then unchanged.
std::optional<std::size_t> LoadConversionFile(ConversionState& state, const std::string& path);

// "Save As": the 410 bytes of the current state, assigned or not. False (message 1) when the file
// cannot be written; an old file of that name is then whole.
bool SaveConversionFile(const ConversionState& state, const std::string& path);

std::array<std::uint8_t, kConversionFileBytes> EncodeConversionFile(const ConversionState& state);
// Overwrites as many leading bytes of the file image as `bytes` holds (at most 410).
void DecodeConversionPrefix(std::span<const std::uint8_t> bytes, ConversionState& state);

// The description edit: keeps at most 28 characters; bytes after the terminator stay as they were.
void SetConversionDescription(ConversionState& state, std::string_view text);

// A "To:" choice for list row `from`. False, and nothing changes, unless both lie in 0 to 24.
bool MapConversionLine(ConversionState& state, int from, int to);

// The list row of line `line`: current name and key, then the destination entry it is mapped to.
std::string ConversionRowText(const DrumKit& current, const ConversionState& state, int line);
// The row as the dialog first shows it, before any destination kit: "<None>" and 0.
std::string UnassignedConversionRowText(const DrumKit& current, int line);

// OK: message 29 when nothing is assigned (nothing changes); otherwise ApplyConversion and 0.
int ConfirmConversion(Document& doc, const ConversionState& state);

// Rewrites every pattern in use line by line through the map (several lines mapped to one: the
// highest of them decides that line completely; a line nobody maps to ends empty), replaces the
// kit by the destination kit and its name, rebuilds the key map and sets Modified. The caller
// repaints the open pattern windows.
void ApplyConversion(Document& doc, const ConversionState& state);

}  // namespace kv
