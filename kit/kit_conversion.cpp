/*
 * Converts a document from its current drum kit to another by moving the hits of each line to the
 * line a map names, and keeps such conversions in fixed-size files. A ConversionState starts with
 * every line mapped to itself; loading a destination kit or a conversion file marks it assigned,
 * and single lines can then be remapped. ConfirmConversion refuses an unassigned state and
 * otherwise has ApplyConversion rewrite the patterns, kit and key map. Map values from a file are
 * stored unchecked, so code that uses them as an index tests them with IsLine first.
 */
#include "kit/kit_conversion.h"

#include <algorithm>
#include <cstring>

#include "document/undo_history.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"

namespace kv {

namespace {

// The file is four parts without gaps: description, two bytes per map entry, destination kit, kit
// name. The assertion below stops the build if a part changes size and the total does not.
constexpr std::size_t kDescriptionAt = 0;
constexpr std::size_t kMapAt = kDescriptionAt + kConversionDescriptionBytes;
constexpr std::size_t kDestinationKitAt = kMapAt + 2 * kKitEntries;
constexpr std::size_t kDestinationNameAt = kDestinationKitAt + kKitBytes;
static_assert(kDestinationNameAt + kKitNameBytes == kConversionFileBytes);

// Bounded by N because a field copied from a damaged file may have no terminator.
template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

bool IsLine(int value) {
  return value >= 0 && value < kLines;
}

// Tab-separated columns after a leading tab, for example "\tKick\t35\tSnare\t37".
std::string RowText(const DrumKit& current, int line, const std::string& toName, int toKey) {
  return "\t" + current.Name(line) + "\t" + std::to_string(current.Key(line)) + "\t" + toName + "\t" +
         std::to_string(toKey);
}

}  // namespace

ConversionState::ConversionState() {
  ResetConversionMap(*this);
}

std::string ConversionState::Description() const {
  return TextOf(description);
}

std::string ConversionState::DestinationKitName() const {
  return TextOf(destinationKitName);
}

// Description, destination kit and kit name stay as they were; a destination must be loaded again
// before ConfirmConversion accepts the state.
void BeginConversion(ConversionState& state) {
  state.assigned = false;
  ResetConversionMap(state);
}

void ResetConversionMap(ConversionState& state) {
  for (int i = 0; i < kKitEntries; ++i) state.map[i] = static_cast<std::int16_t>(i);
}

bool LoadDestinationKit(ConversionState& state, const std::string& path) {
  if (!ReadKitFile(path, state.destinationKit)) return false;
  const std::string title = FileNameOf(path);
  state.destinationKitName.fill('\0');
  // Copies at most one character less than the field holds, so the zero fill above leaves a
  // terminator after a long file name.
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kKitNameBytes - 1), state.destinationKitName.begin());
  state.assigned = true;
  state.description.fill('\0');
  // The old map pointed at lines of the previous destination kit, so it starts over together with
  // the description.
  ResetConversionMap(state);
  return true;
}

// A short file still loads and marks the state assigned; the returned size lets the caller notice
// it.
std::optional<std::size_t> LoadConversionFile(ConversionState& state, const std::string& path) {
  const auto bytes = ReadFileBytes(path, kConversionFileBytes);
  if (!bytes) return std::nullopt;
  DecodeConversionPrefix(*bytes, state);
  state.assigned = true;
  return bytes->size();
}

bool SaveConversionFile(const ConversionState& state, const std::string& path) {
  return WriteFileAtomically(path, EncodeConversionFile(state));
}

std::array<std::uint8_t, kConversionFileBytes> EncodeConversionFile(const ConversionState& state) {
  std::array<std::uint8_t, kConversionFileBytes> image{};
  std::memcpy(&image[kDescriptionAt], state.description.data(), kConversionDescriptionBytes);
  for (int i = 0; i < kKitEntries; ++i) {
    // Stored low byte first, going through an unsigned type so that negative values split cleanly:
    // 24 becomes 18 00 and -1 becomes FF FF.
    const auto value = static_cast<std::uint16_t>(state.map[i]);
    image[kMapAt + 2 * i] = static_cast<std::uint8_t>(value & 0xFF);
    image[kMapAt + 2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  const auto kit = state.destinationKit.Encode();
  std::copy(kit.begin(), kit.end(), image.begin() + kDestinationKitAt);
  std::memcpy(&image[kDestinationNameAt], state.destinationKitName.data(), kKitNameBytes);
  return image;
}

// Lays the file's bytes over an encoding of the current state, so whatever a short file does not
// reach keeps its value. With nine bytes of map, entries 0 to 3 come from the file, and entry 4
// takes its low byte from there and its high byte from the old state.
void DecodeConversionPrefix(std::span<const std::uint8_t> bytes, ConversionState& state) {
  auto image = EncodeConversionFile(state);
  std::copy_n(bytes.begin(), std::min(bytes.size(), kConversionFileBytes), image.begin());
  std::memcpy(state.description.data(), &image[kDescriptionAt], kConversionDescriptionBytes);
  for (int i = 0; i < kKitEntries; ++i)
    state.map[i] = static_cast<std::int16_t>(image[kMapAt + 2 * i] | (image[kMapAt + 2 * i + 1] << 8));
  state.destinationKit.DecodePrefix(&image[kDestinationKitAt], kKitBytes);
  std::memcpy(state.destinationKitName.data(), &image[kDestinationNameAt], kKitNameBytes);
}

// Longer text is clipped to kConversionDescriptionChars, with the terminator right after the last
// character kept.
void SetConversionDescription(ConversionState& state, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kConversionDescriptionChars);
  std::copy_n(text.begin(), n, state.description.begin());
  state.description[n] = '\0';
}

// Refuses when either line is out of range and leaves the map as it was.
bool MapConversionLine(ConversionState& state, int from, int to) {
  if (!IsLine(from) || !IsLine(to)) return false;
  state.map[from] = static_cast<std::int16_t>(to);
  return true;
}

// `line` indexes the map unchecked, so it must be a valid kit line; just the mapped value is
// tested.
std::string ConversionRowText(const DrumKit& current, const ConversionState& state, int line) {
  const int to = state.map[line];
  // A damaged file's map value names no destination entry: show the line as unassigned.
  if (!IsLine(to)) return UnassignedConversionRowText(current, line);
  return RowText(current, line, state.destinationKit.Name(to), state.destinationKit.Key(to));
}

std::string UnassignedConversionRowText(const DrumKit& current, int line) {
  return RowText(current, line, "<None>", 0);
}

// Returns 0 once the conversion is applied, or 29 with the document untouched when no destination
// is assigned.
int ConfirmConversion(Document& doc, const ConversionState& state) {
  if (!state.assigned) return 29;
  ApplyConversion(doc, state);
  return 0;
}

void ApplyConversion(Document& doc, const ConversionState& state) {
  // Opened before the first change and held until the function returns, so it spans all the store
  // and kit changes below.
  DocumentEdit edit(doc, "Kit Conversion", kPartStore | kPartKit);
  const int patterns = std::clamp(doc.patternCount, 0, kMaxPatterns);
  std::array<std::array<std::uint8_t, kMaxSteps>, kLines> work{};
  for (int p = 0; p < patterns; ++p) {
    // Lines are taken in increasing order, so when several lines share a destination the highest one
    // writes it last, its silent steps included.
    for (int step = 0; step < kMaxSteps; ++step) {
      for (int line = 0; line < kLines; ++line) {
        const int to = state.map[line];
        // Hits of a line with an out-of-range map value are dropped, since the source is cleared
        // either way. A destination no line maps to stays silent.
        if (IsLine(to)) work[to][step] = doc.store.Get(p, line, step);
        doc.store.Set(p, line, step, 0);
      }
    }
    for (int step = 0; step < kMaxSteps; ++step) {
      for (int line = 0; line < kLines; ++line) {
        doc.store.Set(p, line, step, work[line][step]);
        // Cleared for the next pattern; otherwise a destination without a source line would repeat
        // this pattern's hits there.
        work[line][step] = 0;
      }
    }
  }
  // The whole destination kit is taken over, including entries the map sends nothing to.
  for (int i = 0; i < kKitEntries; ++i) {
    doc.kit.SetName(i, state.destinationKit.Name(i));
    doc.kit.SetKey(i, state.destinationKit.Key(i));
  }
  doc.SetKitName(state.DestinationKitName());
  // Needs the new keys in place, so it follows the loop above.
  RebuildKeyMap(doc);
  doc.modified = true;
}

}  // namespace kv
