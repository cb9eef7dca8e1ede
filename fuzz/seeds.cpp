/*
 * Builds the seed inputs by encoding small documents with the program's own writers, then cutting
 * or patching the bytes into damaged variants. WriteSeeds stores the two folders in file-level
 * variables and runs one generator per format. The generators hand finished byte strings to Put,
 * which creates the target's folder and ends the program if the write fails. MIDI variants are
 * assembled by hand from chunk bodies, and the settings files are plain text.
 */
#include "fuzz/seeds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/project_file.h"
#include "fuzz/fuzz_support.h"
#include "kit/kit_conversion.h"
#include "kit/kit_file.h"
#include "midifile/midi_export.h"
#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;
using kvfuzz::Bytes;

// Both folders are set by WriteSeeds before a generator runs; Put and KitSeeds read them from
// here.
fs::path outDir;
fs::path sourceDir;

// A seed of the same name is replaced, so a rerun with shorter content leaves no old tail behind.
void Put(const char* target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = outDir / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kv_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    std::exit(1);
  }
}

void Put(const char* target, const std::string& name, std::string_view text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

// Works on its own copy, so the caller can cut the same bytes several times. The min keeps a size
// beyond the end from padding the seed with zeros.
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(std::min(size, b.size()));
  return b;
}

// Held on the heap because the pattern store alone is too large to put on the stack lightly.
std::unique_ptr<kv::Document> WorkingDocument() {
  auto doc = std::make_unique<kv::Document>();
  kvfuzz::FillWorkingDocument(*doc);
  return doc;
}

void ProjectSeeds() {
  auto doc = WorkingDocument();
  const Bytes working = kv::EncodeProjectFile(*doc);
  Put("project_file", "working.kvp", working);
  Put("project_file", "cut-in-header.kvp", Cut(working, 300));
  Put("project_file", "header-only.kvp", Cut(working, kv::kProjectHeaderBytes));
  // Ends after the first record's four bytes (pattern, line, step, loudness) and seven bytes of
  // the title that follows.
  Put("project_file", "cut-in-title.kvp", Cut(working, kv::kProjectHeaderBytes + 4 + 7));
  // These two bytes are what the project target goes by to call a file ours, so this one must open
  // even though its header is incomplete.
  Put("project_file", "signature-only.kvp", Bytes{'K', 'V'});
  // The explicit length keeps the zero bytes; without it the view would end after the four
  // letters.
  Put("project_file", "not-ours.kvp", std::string_view("MThd\0\0\0\6", 8));

  // Patterns 0 and 2 with hits, the middle one empty; the last hit at line 24, step 63.
  auto gaps = std::make_unique<kv::Document>();
  gaps->store.Set(0, 0, 0, 127);
  gaps->store.Set(2, 24, 63, 127);
  gaps->SetTitle(2, "Nineteen characters");
  gaps->patternCount = 3;
  gaps->songVector[0] = 3;
  Put("project_file", "gaps.kvp", kv::EncodeProjectFile(*gaps));

  // A title with no terminator, records out of every range, a 16-step measure of 3 beats.
  Bytes odd = kv::EncodeProjectFile(*doc);
  // The + 4 steps over the first record to its title. That record exists because the working
  // document has hits.
  std::memset(&odd[kv::kProjectHeaderBytes + 4], 'T', kv::kTitleBytes);
  odd[632] = 16;
  odd[634] = 3;
  for (const Bytes& r : {Bytes{100, 0, 0, 1}, Bytes{5, 25, 0, 1}, Bytes{5, 0, 64, 1}, Bytes{7, 3, 3, 200}}) {
    odd.insert(odd.end(), r.begin(), r.end());
    odd.insert(odd.end(), kv::kTitleBytes, 'x');
  }
  Put("project_file", "odd-records.kvp", odd);
}

void KitSeeds() {
  // If kv.std cannot be read, its seed is left out and the others are still written.
  if (const auto standard = kv::ReadFileBytes((sourceDir / "resources" / "kv.std").string(), kv::kKitBytes))
    Put("kit_file", "kv.std", *standard);
  auto doc = WorkingDocument();
  const auto kit = doc->kit.Encode();
  const Bytes bytes(kit.begin(), kit.end());
  Put("kit_file", "working.kbr", bytes);
  Put("kit_file", "short.kbr", Cut(bytes, 100));
  Put("kit_file", "empty.kbr", Bytes{});
  Bytes longer = bytes;
  longer.insert(longer.end(), 50, 0xFF);
  Put("kit_file", "longer.kbr", longer);
}

void ConversionSeeds() {
  kv::ConversionState state;
  kv::SetConversionDescription(state, "Rock kit to jazz kit");
  // Must come before the lines are mapped, since it resets the map. The description set above
  // survives it.
  kv::BeginConversion(state);
  kv::MapConversionLine(state, 0, 3);
  kv::MapConversionLine(state, 1, 3);
  kv::MapConversionLine(state, 24, 0);
  auto doc = WorkingDocument();
  state.destinationKit = doc->kit;
  std::memcpy(state.destinationKitName.data(), "JAZZ.KBR", 9);
  const auto image = kv::EncodeConversionFile(state);
  const Bytes bytes(image.begin(), image.end());
  Put("conversion_file", "working.cnv", bytes);
  Put("conversion_file", "description-only.cnv", Cut(bytes, kv::kConversionDescriptionBytes));
  // Nine bytes of map are four whole entries and the low byte of the fifth.
  Put("conversion_file", "cut-in-map.cnv", Cut(bytes, kv::kConversionDescriptionBytes + 9));
  Bytes wild = bytes;
  for (int i = 0; i < kv::kKitEntries; ++i)
    wild[static_cast<std::size_t>(kv::kConversionDescriptionBytes + 2 * i + 1)] = 0x80;
  Put("conversion_file", "map-out-of-range.cnv", wild);
}

Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// The track count is written as given, not taken from `bodies`, so callers must keep the two in
// step. Format and count fill just their low bytes and must stay below 256. Chunk lengths come
// from the real body sizes.
Bytes Smf(int format, int tracks, int division, const std::vector<Bytes>& bodies) {
  Bytes out = {'M',
               'T',
               'h',
               'd',
               0,
               0,
               0,
               6,
               0,
               static_cast<std::uint8_t>(format),
               0,
               static_cast<std::uint8_t>(tracks),
               static_cast<std::uint8_t>(division >> 8),
               static_cast<std::uint8_t>(division)};
  for (const Bytes& body : bodies) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    const Bytes length = Be32(static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

void SmfSeeds() {
  auto doc = WorkingDocument();
  for (const char* target : {"smf_reader", "midi_import"}) {
    Put(target, "song-format0.mid", kv::EncodeFormat0Song(*doc));
    Put(target, "song-format1.mid", kv::EncodeFormat1Song(*doc));
    // A drum bar in 3/4 on channel 10 with a tempo, running status across a meta event, a sysex
    // and a note past the kit's keys.
    const Bytes bar = {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                       0x00, 0x99, 0x24, 0x64, 0x60, 0x26, 0x50, 0x00, 0xFF, 0x01, 0x01, 'x',  0x00, 0x2A, 0x40,
                       0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x83, 0x00, 0x99, 0x7F, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    Put(target, "bar-3-4.mid", Smf(0, 1, 96, {bar}));
    Put(target, "two-tracks.mid", Smf(1, 2, 480, {bar, {0x00, 0x89, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00}}));
    // A division with its top bit set means SMPTE time: 0xE7 is -25, for 25 frames a second, and
    // 0x28 is 40 ticks a frame.
    Put(target, "smpte.mid", Smf(0, 1, 0xE728, {bar}));
    Put(target, "no-end-of-track.mid", Smf(0, 1, 96, {{0x00, 0x99, 0x24, 0x64}}));
    // The headers take 14 + 8 bytes, so 30 leaves 8 of the bar's 45: the time signature event is
    // whole, but the chunk claims more than the file holds.
    Put(target, "cut.mid", Cut(Smf(0, 1, 96, {bar}), 30));
  }
}

void ProfileSeeds() {
  Put("profile", "kvpro.ini",
      "[Midi Settings]\nOutput=Virtual out\nInput=Virtual in\nMidi Thru=1\n\n"
      "[Drum Kit]\nDefault=/home/user/kits/ROCK.KBR\nName=ROCK.KBR\n");
  // Differs from the program's own section and key in letter case and in spaces around the key and
  // value, besides the line ends.
  Put("profile", "crlf.ini", "[Kelvorama Professional]\r\nConfig=Z1\r\n[drum kit]\r\n  default = a.kbr  \r\n");
  // Covers a key before any section, a section repeated in other letter case with a repeated key,
  // and a last header with neither bracket nor newline.
  Put("profile", "doubled.ini", "name=outside\n[Drum Kit]\nName=first\n[DRUM KIT]\nDefault=x\nName=second\n[Drum Kit");
  Put("profile", "blank.ini", " ");
}

}  // namespace

namespace kvfuzz {

// The folders must be set first. The generators build their own documents, so their order does not
// matter.
void WriteSeeds(const std::filesystem::path& dir, const std::filesystem::path& source) {
  outDir = dir;
  sourceDir = source;
  ProjectSeeds();
  KitSeeds();
  ConversionSeeds();
  SmfSeeds();
  ProfileSeeds();
}

}  // namespace kvfuzz
