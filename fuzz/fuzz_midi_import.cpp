// The MIDI import on any bytes, replacing a document and appending to one: it either fails with a
// text for the user and leaves the document exactly as it was, or gives a document the program can
// work with. The settings of the second run come from the input's bytes, so measures past the
// first and every channel are reached too.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "midifile/midi_import.h"

namespace {

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

std::uint8_t AskUnknownKey(int key) {
  // Some keys to a line, some dropped, some answered with a number that is no line at all.
  return static_cast<std::uint8_t>((key * 7) % 30);
}

void CheckImport(const std::uint8_t* data, std::size_t size, const kv::ImportSettings& settings) {
  kv::Document* doc = &kvfuzz::FreshDocument(0);
  kvfuzz::FillWorkingDocument(*doc);
  const int oldPatterns = doc->patternCount;
  static kvfuzz::DocumentImage before;
  static kvfuzz::DocumentImage after;
  kvfuzz::TakeImage(*doc, before);

  const kv::ImportResult r = kv::ImportMidiBytes(kvfuzz::Bytes(data, data + size), settings, *doc, AskUnknownKey);
  if (!r.ok) {
    KV_FUZZ_CHECK(!r.text.empty() && !r.cancelled);
    kvfuzz::TakeImage(*doc, after);
    KV_FUZZ_CHECK(after == before);
    return;
  }
  KV_FUZZ_CHECK(r.patternCount == doc->patternCount);
  KV_FUZZ_CHECK(doc->patternCount >= 0 && doc->patternCount <= kv::kMaxPatterns);
  KV_FUZZ_CHECK(doc->nextPatternNumber == doc->patternCount + 1);
  KV_FUZZ_CHECK(doc->divisionsPerBeat == 16);
  KV_FUZZ_CHECK(doc->beatsPerMeasure == 3 || doc->beatsPerMeasure == 4);
  KV_FUZZ_CHECK(doc->tempo >= 8 && doc->tempo <= 350);
  KV_FUZZ_CHECK(doc->modified);
  KV_FUZZ_CHECK(kvfuzz::StoreHoldsOnlyDataBytes(*doc));
  KV_FUZZ_CHECK(kvfuzz::PatternsEmpty(*doc, doc->patternCount, kv::kMaxPatterns));

  kvfuzz::TakeImage(*doc, after);
  if (settings.append) {
    // The patterns that were there stay as they were; the new ones come after them.
    KV_FUZZ_CHECK(doc->patternCount >= oldPatterns);
    const std::size_t old = kv::PatternStore::Offset(oldPatterns, 0, 0);
    KV_FUZZ_CHECK(std::memcmp(after.store.data(), before.store.data(), old) == 0);
    for (int p = 0; p < oldPatterns; ++p) KV_FUZZ_CHECK(after.titles[p] == before.titles[p]);
    KV_FUZZ_CHECK(after.song == before.song && after.fileName == before.fileName);
  } else {
    KV_FUZZ_CHECK(kv::SongLength(*doc) == 0 && doc->currentFileName.empty() && doc->currentFilePath.empty());
  }
  KV_FUZZ_CHECK(after.kit == before.kit && after.kitName == before.kitName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As a user imports a drum track: every measure there is room for, channel 10, a new document.
  CheckImport(data, size, {1, kv::kMaxPatterns - 3, 10, false});

  const std::uint32_t h = Hash(data, size);
  kv::ImportSettings settings;
  settings.from = 1 + static_cast<int>(h % 8);
  settings.to = settings.from + static_cast<int>((h >> 3) % 40);
  settings.channel = 1 + static_cast<int>((h >> 9) % 16);
  settings.append = ((h >> 13) & 1) != 0;
  CheckImport(data, size, settings);
  return 0;
}
