// Starting a playback with the document's lent data: the pattern window, the song window and the
// librarian all start the engine through here.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/document.h"

namespace kv {

struct PlaybackTiming {
  std::int16_t divisionsPerBeat;
  std::int16_t tempo;
  std::int16_t beatsPerMeasure;
};

// The document's own timing.
PlaybackTiming DocumentTiming(const Document& doc);

// KVPLAYBACK with the store, kit, step table and song buffer of `doc`; `pattern` is the variable the
// engine reads the pattern to play from (the current pattern, or the librarian's audition slot).
// Sets PlaybackOn when the engine started. Answers whether it started.
bool StartPlayback(Document& doc, std::int16_t mode, std::atomic<std::int16_t>* pattern, PlaybackTiming timing,
                   std::int16_t songStart);
bool StartPlayback(Document& doc, std::int16_t mode, std::int16_t songStart = 0);

}  // namespace kv
