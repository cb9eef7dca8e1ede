// The channel events of a file as our reader sees them, with absolute ticks per track.
#pragma once

#include <cstdint>
#include <vector>

#include "midifile/smf_reader.h"
#include "tests/midifile/smf_test_support.h"

namespace kvtest {

struct Note {
  int track = 0;
  std::uint64_t tick = 0;
  int status = 0;
  int key = 0;
  int velocity = 0;
  bool operator==(const Note&) const = default;
};

struct FileNotes {
  bool ok = false;  // every track read to its end-of-track event without an error
  int format = 0;
  int trackCount = 0;
  int tracksPresent = 0;
  std::vector<Note> notes;
};

inline FileNotes NotesOf(const Bytes& bytes) {
  FileNotes out;
  auto opened = kv::SmfOpenBytes(bytes);
  if (!opened.file) return out;
  out.format = opened.file->format;
  out.trackCount = opened.file->trackCount;
  out.ok = true;
  for (int t = 0;; ++t) {
    auto track = kv::SmfOpenTrack(*opened.file, t);
    if (!track) break;
    ++out.tracksPresent;
    std::uint64_t tick = 0;
    kv::SmfEvent e;
    kv::SmfReadStatus status;
    while ((status = kv::SmfReadEvent(*track, e)) == kv::SmfReadStatus::kEvent) {
      tick += e.delta;
      if (e.kind == kv::kSmfChannelEvent && e.length == 2)
        out.notes.push_back({t, tick, e.status, e.data[0], e.data[1]});
    }
    if (status == kv::SmfReadStatus::kError || !(track->flags & kv::kSmfEndOfTrackRead)) out.ok = false;
  }
  return out;
}

}  // namespace kvtest
