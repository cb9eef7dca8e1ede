/*
 * Gives the fuzz targets their scratch file, reusable documents and comparison helpers. A target
 * that reads from a path asks for its name, then writes the input there before calling the reader.
 * Document targets take a slot, build a new document in it, and may fill it with known content and
 * take an image before and after a read to prove that nothing changed. Paths and document slots
 * are static and outlive a single input, and the functions take no locks.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <new>

namespace kvfuzz {

// The name is built on the first request for a suffix and then kept: ".ini" in process 4321
// without TMPDIR gives /tmp/kvfuzz-4321.ini. The returned reference stays valid because map
// entries do not move when others are added.
const std::string& ScratchPath(const char* suffix) {
  static std::map<std::string, std::string> paths;
  std::string& path = paths[suffix];
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvfuzz-" + std::to_string(::getpid()) + suffix;
  }
  return path;
}

void WriteScratch(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Plain write on purpose: the saving code is not what these targets examine, and an input must
  // cost as little as possible.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  KV_FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  // One write may take fewer bytes than asked, so the loop continues from `done`. An empty input
  // skips the loop and leaves an empty file, as O_TRUNC has already removed the previous input.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    KV_FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

namespace {
// The targets run on one thread, so the checks may read the store's bytes directly.
const std::uint8_t* StoreBytes(const kv::Document& doc) {
  return const_cast<kv::Document&>(doc).store.Data();
}
// The whole-store scan runs on every input: left out of the sanitizers' checks so it vectorizes.
#define KV_FUZZ_UNCHECKED __attribute__((no_sanitize("address", "undefined")))
}  // namespace

// A second call with the same slot destroys the document handed out before, so documents needed at
// the same time must use different slots.
kv::Document& FreshDocument(int slot) {
  alignas(kv::Document) static unsigned char storage[kDocumentSlots][sizeof(kv::Document)];
  static bool built[kDocumentSlots] = {};
  KV_FUZZ_CHECK(slot >= 0 && slot < kDocumentSlots);
  auto* doc = reinterpret_cast<kv::Document*>(storage[slot]);
  if (built[slot]) doc->~Document();
  built[slot] = true;
  return *new (storage[slot]) kv::Document();
}

void TakeImage(const kv::Document& doc, DocumentImage& image) {
  image.store.assign(StoreBytes(doc), StoreBytes(doc) + kv::kStoreBytes);
  image.titles = doc.patternNames;
  image.song = doc.songVector;
  image.kit = doc.kit.Encode();
  image.keyMap = doc.keyMap;
  image.kitName = doc.kitName;
  image.divisions = doc.divisionsPerBeat;
  image.beats = doc.beatsPerMeasure;
  image.tempo = doc.tempo;
  image.patternCount = doc.patternCount;
  image.nextPatternNumber = doc.nextPatternNumber;
  image.modified = doc.modified;
  image.fileName = doc.currentFileName;
  image.filePath = doc.currentFilePath;
}

void FillWorkingDocument(kv::Document& doc) {
  static const char* const kNames[] = {"Kick", "Snare", "Hat", "Open hat", "Tom 1", "Tom 2", "Crash", "Ride"};
  for (int line = 0; line < kv::kKitEntries; ++line) {
    doc.kit.SetName(line, kNames[line % 8]);
    doc.kit.SetKey(line, static_cast<std::int16_t>(35 + 2 * line));
  }
  doc.SetKitName("ROCK.KBR");
  // Must follow the SetKey calls, because the key map is derived from the kit's keys.
  kv::RebuildKeyMap(doc);
  doc.tempo = 120;
  doc.divisionsPerBeat = 16;
  doc.beatsPerMeasure = 4;
  doc.store.Set(0, 0, 0, 127);
  doc.store.Set(0, 2, 8, 64);
  doc.store.Set(1, 1, 4, 100);
  doc.store.Set(2, 24, 63, 1);
  doc.SetTitle(0, "Groove");
  doc.SetTitle(1, "Fill");
  doc.songVector[0] = 1;
  doc.songVector[1] = 3;
  doc.songVector[2] = 2;
  doc.patternCount = 3;
  doc.nextPatternNumber = 4;
  doc.currentFileName = "SONG.KVP";
  doc.currentFilePath = "/music/SONG.KVP";
  doc.modified = true;
}

// Compares whole patterns with a block of zeros. An empty range, such as first == end ==
// kMaxPatterns, counts as empty and reads nothing.
bool PatternsEmpty(const kv::Document& doc, int first, int end) {
  static const std::array<std::uint8_t, kv::kPatternBytes> kEmpty{};
  for (int p = first; p < end; ++p)
    if (std::memcmp(StoreBytes(doc) + kv::PatternStore::Offset(p, 0, 0), kEmpty.data(), kEmpty.size()) != 0)
      return false;
  return true;
}

// Collects all bytes with OR instead of stopping at the first bad one: 127 and 1 give 0x7F and
// pass, while a single 200 (0xC8) leaves bit 7 set and fails.
KV_FUZZ_UNCHECKED bool StoreHoldsOnlyDataBytes(const kv::Document& doc) {
  const std::uint8_t* bytes = StoreBytes(doc);
  std::uint8_t all = 0;
  for (std::size_t i = 0; i < kv::kStoreBytes; ++i) all |= bytes[i];
  return (all & 0x80) == 0;
}

}  // namespace kvfuzz
