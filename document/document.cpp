/*
 * Holds the routines that fill, clear and convert the document's fixed-size fields. Store access
 * goes through ByteAt and SetByteAt, which keeps it atomic while the engine reads. The key map and
 * the song play buffer are derived copies: changing a kit key or a song entry does not update
 * them, so RebuildKeyMap or FillSongPlayBuffer has to run afterwards.
 */
#include "document/document.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  // Without a zero in the field, find returns the end and the text is the full width, never more.
  const auto end = std::find(field.begin(), field.end(), '\0');
  return std::string(field.begin(), end);
}

// Copies at most N - 1 characters and zero-fills the rest, so a field never lacks its terminator.
template <std::size_t N>
void SetText(std::array<char, N>& field, std::string_view text) {
  field.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

}  // namespace

void PatternStore::ClearPattern(int pattern) {
  const std::size_t first = Offset(pattern, 0, 0);
  for (std::size_t i = 0; i < kPatternBytes; ++i) SetByteAt(first + i, 0);
}

bool PatternStore::PatternHasHits(int pattern) const {
  const std::size_t first = Offset(pattern, 0, 0);
  for (std::size_t i = 0; i < kPatternBytes; ++i)
    if (ByteAt(first + i) != 0) return true;
  return false;
}

void PatternStore::ClearAll() {
  for (std::size_t i = 0; i < kStoreBytes; ++i) SetByteAt(i, 0);
}

std::string DrumKit::Name(int line) const {
  const char* name = entries[line].name;
  // DecodePrefix can store a name with no terminator, so the length is limited to the 10 bytes of
  // the field.
  return std::string(name, strnlen(name, kKitEntryNameBytes));
}

void DrumKit::SetName(int line, std::string_view name) {
  const std::size_t n = std::min<std::size_t>(name.size(), kKitEntryNameBytes - 1);
  std::memcpy(entries[line].name, name.data(), n);
  entries[line].name[n] = '\0';
}

std::array<std::uint8_t, kKitBytes> DrumKit::Encode() const {
  std::array<std::uint8_t, kKitBytes> bytes{};
  for (int i = 0; i < kKitEntries; ++i) {
    std::memcpy(&bytes[i * 12], entries[i].name, kKitEntryNameBytes);
    // Going through an unsigned word keeps the shift free of sign bits. Key 300 is stored as 44,
    // then 1.
    const auto key = static_cast<std::uint16_t>(Key(i));
    bytes[i * 12 + 10] = static_cast<std::uint8_t>(key & 0xFF);
    bytes[i * 12 + 11] = static_cast<std::uint8_t>(key >> 8);
  }
  return bytes;
}

void DrumKit::DecodePrefix(const std::uint8_t* bytes, std::size_t count) {
  count = std::min<std::size_t>(count, kKitBytes);
  // Starting from the current table lets a short input end inside an entry: 14 bytes replace entry
  // 0 and the first two name bytes of entry 1.
  std::array<std::uint8_t, kKitBytes> table = Encode();
  std::copy_n(bytes, count, table.begin());
  for (int i = 0; i < kKitEntries; ++i) {
    std::memcpy(entries[i].name, &table[i * 12], kKitEntryNameBytes);
    const auto key = static_cast<std::uint16_t>(table[i * 12 + 10] | (table[i * 12 + 11] << 8));
    SetKey(i, static_cast<std::int16_t>(key));
  }
}

Document::Document() {
  for (int k = 0; k < kMaxSteps; ++k) stepTable[k] = static_cast<std::int16_t>(k);
  keyMap.fill(kNoLine);
  for (int p = 0; p < kMaxPatterns; ++p) SetTitle(p, kUntitled);
}

std::string Document::Title(int patternIndex) const {
  return TextOf(patternNames[patternIndex]);
}

void Document::SetTitle(int patternIndex, std::string_view title) {
  SetText(patternNames[patternIndex], title);
}

std::string Document::KitName() const {
  return TextOf(kitName);
}

void Document::SetKitName(std::string_view name) {
  SetText(kitName, name);
}

std::uint8_t Document::LineForKey(int key) const {
  if (key < kFirstMappedKey || key > kLastMappedKey) return kNoLine;
  return keyMap[key - kFirstMappedKey];
}

void Document::SetLineForKey(int key, std::uint8_t line) {
  if (key < kFirstMappedKey || key > kLastMappedKey) return;
  keyMap[key - kFirstMappedKey] = line;
}

void ClearDocument(Document& doc) {
  // The patterns in use end at index nextPatternNumber - 2: with 6 as the next number, indices 0
  // to 4 are cleared; with 1, none.
  for (int p = 0; p <= doc.nextPatternNumber - 2 && p < kMaxPatterns; ++p) doc.store.ClearPattern(p);
  doc.songVector.fill(0);
  for (int p = 0; p < kMaxPatterns; ++p) doc.SetTitle(p, kUntitled);
  doc.currentFileName.clear();
  doc.currentFilePath.clear();
  doc.recovered = false;
}

int SongLength(const Document& doc) {
  int n = 0;
  while (n < kSongEntries && doc.songVector[n] != 0) ++n;
  return n;
}

void RebuildKeyMap(Document& doc) {
  doc.keyMap.fill(kNoLine);
  for (int line = 0; line < kLines; ++line) doc.SetLineForKey(doc.kit.Key(line), static_cast<std::uint8_t>(line));
}

void ResetDocumentForStartup(Document& doc) {
  doc.songVector.fill(0);
  doc.kit.SetKey(kKitEntries - 1, 0);
  doc.store.ClearAll();
  for (int p = 0; p < kMaxPatterns; ++p) doc.SetTitle(p, kUntitled);
}

// Song entries count patterns from 1, the buffer from 0: 3, 5, 0 becomes 2, 4, -1. Entries up to
// 100 stay well within a signed byte.
void FillSongPlayBuffer(Document& doc) {
  for (int i = 0; i < kSongEntries; ++i)
    doc.songPlayBuffer[i] = static_cast<std::int8_t>(static_cast<int>(doc.songVector[i]) - 1);
  // A song that uses all 300 positions still needs an end mark after the last one.
  for (std::size_t i = kSongEntries; i < doc.songPlayBuffer.size(); ++i) doc.songPlayBuffer[i] = -1;
}

}  // namespace kv
