/*
 * Turns a message number into its text. Texts that contain a pattern figure are put together in
 * the switch, the others come from a table searched in order, and a number found in neither gives
 * an internal error text, so the result is never empty.
 */
#include "document/messages.h"

#include <string_view>

namespace kv {

namespace {
struct MessageRow {
  int number;
  std::string_view text;
};

// The numbers have gaps, so a row is found by its number and not by its position. A row for 17, 23
// or 25 would never be reached, since the switch returns first.
constexpr MessageRow kMessages[] = {
    {1, "FILE NOT FOUND!"},
    {5, "Tempo must be in the <8-350> range."},
    {6, "No SONG vector is set up!"},
    {7, "Cannot allocate track buffer! Free some Windows memory."},
    {12, "Problems on kv.std file. Configure your Drum Kit!"},
    {14, "You have to import at least 1 pattern!"},
    {15, "Channel must be in the <0-16> range."},
    {16, "Kelvorama Professional files must have *.kvp extension!"},
    {18, "Not a valid Kelvorama Professional file!"},
    {19, "No more room for another measure."},
    {21,
     "Your system is not able to allocate all the memory required by Kelvorama Professional. Try freeing "
     "some system resource closing other running applications."},
    {22, "Too many Patterns in use. Please close one or more or free some system resource."},
    {24, "To append Patterns from MIDI file you must select the maximum division/beat (16)!"},
    {26, "No Library loaded."},
    {28, "To set a default Drum Kit, you must before load it from an existing file on disk."},
    {29, "No conversion Drum Kit has been assigned."},
    {30, "The Drum Kit default file has not been found on disk. Loading standard..."},
    {100, "You have played one or more keys not found in the instrument table. Please verify!"},
};
}  // namespace

std::string MessageText(int number, int patternCount) {
  switch (number) {
    case 17:
      // The 100 in these texts is written out here and does not follow kMaxPatterns, which has the
      // same value.
      return "Maximum allowed pattern are:" + std::to_string(100);
    case 23:
      // 93 patterns in use give "7 free Patterns"; the other messages ignore patternCount.
      return "You have only " + std::to_string(100 - patternCount) + " free Patterns!";
    case 25:
      return "Your file has already filled " + std::to_string(100) + " patterns. No room to work with Librarian!";
    default:
      break;
  }
  for (const auto& row : kMessages)
    if (row.number == number) return std::string(row.text);
  return "Internal error nr." + std::to_string(number);
}

}  // namespace kv
