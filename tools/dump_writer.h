// The text of kvtool dump. Text: "MThd" and the header's fields on the first line, then one line
// per event: track (from 1, as the error messages count), absolute tick, kind and bytes in hex,
// separated by tabs. JSON: the header's fields and an array of events with the same four fields.
// Each event is formatted straight into the output buffer as it is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "midifile/smf_reader.h"
#include "tools/output_buffer.h"

namespace kvtool {

// A text of at most 16 bytes, held in 16 bytes so that it is copied with one move of fixed size:
// an event's line is made of such pieces, a million times over in a large file.
struct DumpPiece {
  std::array<char, 16> bytes{};
  std::size_t size = 0;
  // Not explicit: the pieces are written as string literals.
  template <std::size_t N>
  consteval DumpPiece(const char (&text)[N]) : size(N - 1) {
    static_assert(N - 1 <= 16, "a dump piece holds at most 16 bytes");
    for (std::size_t i = 0; i < N - 1; ++i) bytes[i] = text[i];
  }
};

// What stands around the four fields of an event.
struct DumpWords {
  DumpPiece first, next, afterTrack, afterTick, afterKind, end;
};

class DumpWriter {
 public:
  DumpWriter(OutputBuffer& out, bool json);

  void Header(const kv::SmfFile& file);
  void Event(int track, std::uint64_t tick, const kv::SmfEvent& e);
  // Closes the JSON object; nothing for the text.
  void End();

 private:
  OutputBuffer& out_;
  bool json_;
  const DumpWords& words_;
  std::uint64_t events_ = 0;
};

}  // namespace kvtool
