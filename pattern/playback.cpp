/*
 * Gathers the document's buffers and settings into one engine call and records in the document
 * that a playback runs. The shorter StartPlayback fills in the current pattern and the document's
 * own timing.
 */
#include "pattern/playback.h"

#include "engine/engine_api.h"

namespace kv {

PlaybackTiming DocumentTiming(const Document& doc) {
  return {doc.divisionsPerBeat, doc.tempo, doc.beatsPerMeasure};
}

bool StartPlayback(Document& doc, std::int16_t mode, std::atomic<std::int16_t>* pattern, PlaybackTiming timing,
                   std::int16_t songStart) {
  const std::int16_t started =
      KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), timing.divisionsPerBeat, timing.tempo, mode, pattern,
                 doc.midiChannel, timing.beatsPerMeasure, doc.stepTable.data(), doc.songPlayBuffer.data(), songStart);
  // A refused start leaves both flags as they were. A successful one rewrites recording as well,
  // so a plain play after a take clears it.
  if (started) {
    doc.playbackOn = true;
    doc.recording = mode == PLAY_RECORD;
  }
  return started != 0;
}

bool StartPlayback(Document& doc, std::int16_t mode, std::int16_t songStart) {
  return StartPlayback(doc, mode, &doc.currentPattern, DocumentTiming(doc), songStart);
}

}  // namespace kv
