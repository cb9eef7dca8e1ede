// The song as Standard MIDI data: a format 0 file (one track), a format 1 file (a tempo track and
// one track per instrument line that plays), and the format 0 image that Copy Song puts on the
// clipboard. Every hit is a Note On at the start of its step and a Note On with velocity 0 at the
// start of the next step, on the document's MIDI channel, at the document's time base.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"

namespace kv {

// Where step `step` of the song starts, in ticks from the song's start. Steps whose length in ticks
// is not whole alternate between the shorter and the longer length (7, 8, 7, 8 at 16 divisions and
// time base 120), so every measure of the song is exactly beats x time base ticks long.
std::uint64_t StepTick(std::int64_t step, int timeBase, int divisionsPerBeat);

// Whether `line` has a hit in the played steps of any pattern of the song.
bool LinePlaysInSong(const Document& doc, int line);

std::vector<std::uint8_t> EncodeFormat0Song(const Document& doc);
std::vector<std::uint8_t> EncodeFormat1Song(const Document& doc);

// The block Copy Song hands to the clipboard: exactly the format 0 bytes, sized by what was
// written.
std::vector<std::uint8_t> SongClipboardImage(const Document& doc);

enum class ExportStatus {
  kOk,
  kEmptySong,    // message 6: the first song entry is 0; nothing is written
  kWriteFailed,  // the file could not be written; an old file of that name is whole
};

// Commands 106 (format 0) and 112 (format 1) once the file name is chosen.
ExportStatus WriteMidiFile(const Document& doc, const std::string& path, int format);

}  // namespace kv
