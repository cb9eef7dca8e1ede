// Purge: squeezes the patterns without hits out of the document, keeping the order of the others.
// The MIDI import ends with it, and the pattern operations use the same routine.
#pragma once

#include "document/document.h"

namespace kv {

// Removes every pattern in use that holds no hit in any of its 25 x 64 bytes. The patterns that
// stay move down over the gaps in their order, with their titles; every slot freed above them is
// emptied and titled "Untitled". PatternCount becomes the number of patterns left,
// NextPatternNumber PatternCount + 1, the current pattern 0, and the document is modified.
//
// The song follows its patterns: each entry is renumbered to the pattern's new number, and a pattern
// the song plays is kept even when it is empty, so the song keeps its measures.
//
// Windows are the caller's: close every pattern window before (their indexes change) and open the
// window of pattern 1 after. Answers the new PatternCount.
int PurgePatterns(Document& doc);

}  // namespace kv
