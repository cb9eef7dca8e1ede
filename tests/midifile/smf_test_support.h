// Small builders of Standard MIDI File bytes, and a copy of a document's state for "nothing
// changed" checks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "document/document.h"

namespace kvtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

inline Bytes Chunk(const std::string& type, const Bytes& body) {
  return Cat({Bytes(type.begin(), type.end()), Be32(static_cast<std::uint32_t>(body.size())), body});
}

inline Bytes Header(int format, int tracks, int division) {
  return Chunk("MThd", {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
                        static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>((division >> 8) & 0xFF),
                        static_cast<std::uint8_t>(division & 0xFF)});
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A file whose header counts the tracks given; each body is used as it is (add kEndOfTrack yourself).
inline Bytes Smf(int format, int division, const std::vector<Bytes>& bodies) {
  Bytes out = Header(format, static_cast<int>(bodies.size()), division);
  for (const auto& b : bodies) {
    const Bytes c = Chunk("MTrk", b);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// Everything of a document that a file operation may change.
struct DocumentState {
  std::vector<std::uint8_t> store;
  std::vector<std::string> titles;
  std::vector<std::uint8_t> song;
  std::vector<std::uint8_t> keyMap;
  std::vector<std::uint8_t> kit;
  std::string kitName;
  std::vector<int> numbers;
  std::string fileName;
  std::string filePath;

  bool operator==(const DocumentState&) const = default;
};

inline DocumentState StateOf(const kv::Document& doc) {
  DocumentState s;
  for (std::size_t i = 0; i < kv::kStoreBytes; ++i) s.store.push_back(doc.store.ByteAt(i));
  for (int p = 0; p < kv::kMaxPatterns; ++p) s.titles.push_back(doc.Title(p));
  s.song.assign(doc.songVector.begin(), doc.songVector.end());
  s.keyMap.assign(doc.keyMap.begin(), doc.keyMap.end());
  const auto kit = doc.kit.Encode();
  s.kit.assign(kit.begin(), kit.end());
  s.kitName = doc.KitName();
  s.numbers = {doc.divisionsPerBeat,      doc.beatsPerMeasure,   doc.tempo,
               doc.ticksPerBeat,          doc.midiChannel,       doc.loudness,
               doc.patternCount,          doc.nextPatternNumber, doc.openPatternWindows,
               doc.currentPattern.load(), doc.modified ? 1 : 0};
  s.fileName = doc.currentFileName;
  s.filePath = doc.currentFilePath;
  return s;
}

// A kit whose line l plays key 36 + l (36 to 60), named "Line l", with the key map built from it.
inline void UseTestKit(kv::Document& doc) {
  for (int l = 0; l < kv::kLines; ++l) {
    doc.kit.SetName(l, "Line " + std::to_string(l));
    doc.kit.SetKey(l, static_cast<std::int16_t>(36 + l));
  }
  kv::RebuildKeyMap(doc);
}

}  // namespace kvtest
