// The two edits the pattern window makes itself, as routines of the document so they are recorded
// for Undo like every other edit: a click's hit and the title dialog's title. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/document.h"

namespace kv {

// The cell (line, step) of pattern index `pattern`: cleared when it holds a hit, else set to
// `loudness`; the document is modified. Answers the cell's new byte. Nothing changes for a cell
// outside the store.
std::uint8_t ToggleHitAt(Document& doc, int pattern, int line, int step, std::uint8_t loudness);

// The title of pattern index `pattern` (at most 19 characters kept); the document is modified.
void RetitlePattern(Document& doc, int pattern, std::string_view title);

}  // namespace kv
