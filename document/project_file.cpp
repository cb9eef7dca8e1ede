#include "document/project_file.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <filesystem>

#include "platform/file_io.h"

namespace kv {

namespace {

// Everything between the signature and the first record: kit name 16, tempo 2, kit 312, song 300,
// divisions 2, beats 2.
constexpr std::size_t kHeaderFieldBytes = kProjectHeaderBytes - 2;
constexpr std::size_t kKitNameAt = 0;
constexpr std::size_t kTempoAt = kKitNameAt + kKitNameBytes;
constexpr std::size_t kKitAt = kTempoAt + 2;
constexpr std::size_t kSongAt = kKitAt + kKitBytes;
constexpr std::size_t kDivisionsAt = kSongAt + kSongEntries;
constexpr std::size_t kBeatsAt = kDivisionsAt + 2;
static_assert(kBeatsAt + 2 == kHeaderFieldBytes);

constexpr std::uint8_t kMaxLoudness = 127;

using HeaderImage = std::array<std::uint8_t, kHeaderFieldBytes>;

// A text field from a file that holds no terminator is cut to one character less than its width;
// a field that has one keeps every byte, so it is written back exactly as it was read.
void TerminateField(char* field, std::size_t width) {
  if (std::memchr(field, '\0', width - 1) == nullptr) field[width - 1] = '\0';
}

void PutWord(std::uint8_t* at, std::int16_t value) {
  const auto word = static_cast<std::uint16_t>(value);
  at[0] = static_cast<std::uint8_t>(word & 0xFF);
  at[1] = static_cast<std::uint8_t>(word >> 8);
}

std::int16_t GetWord(const std::uint8_t* at) {
  return static_cast<std::int16_t>(at[0] | (at[1] << 8));
}

HeaderImage EncodeHeader(const Document& doc) {
  HeaderImage image{};
  std::memcpy(&image[kKitNameAt], doc.kitName.data(), kKitNameBytes);
  PutWord(&image[kTempoAt], doc.tempo);
  const auto kit = doc.kit.Encode();
  std::copy(kit.begin(), kit.end(), image.begin() + kKitAt);
  std::copy(doc.songVector.begin(), doc.songVector.end(), image.begin() + kSongAt);
  PutWord(&image[kDivisionsAt], doc.divisionsPerBeat);
  PutWord(&image[kBeatsAt], doc.beatsPerMeasure);
  return image;
}

void DecodeHeader(const HeaderImage& image, Document& doc) {
  std::memcpy(doc.kitName.data(), &image[kKitNameAt], kKitNameBytes);
  TerminateField(doc.kitName.data(), kKitNameBytes);
  doc.tempo = GetWord(&image[kTempoAt]);
  doc.kit.DecodePrefix(&image[kKitAt], kKitBytes);
  std::copy_n(image.begin() + kSongAt, kSongEntries, doc.songVector.begin());
  doc.divisionsPerBeat = GetWord(&image[kDivisionsAt]);
  doc.beatsPerMeasure = GetWord(&image[kBeatsAt]);
}

struct WalkSummary {
  int highestPattern = 0;
  int skippedRecords = 0;
  std::size_t droppedBytes = 0;
};

// The record loop of Open. A title follows the first record of every run of one pattern index, so
// the title is consumed whenever the index changes, even for an index the store has no place for:
// that keeps the reading in step with the file as it was written.
template <typename OnTitle, typename OnRecord>
WalkSummary WalkRecords(std::span<const std::uint8_t> bytes, OnTitle onTitle, OnRecord onRecord) {
  WalkSummary summary;
  int lastSeen = -1;
  std::size_t at = kProjectHeaderBytes;
  while (at < bytes.size()) {
    std::size_t next = at + kProjectRecordBytes;
    if (next > bytes.size()) {
      summary.droppedBytes = bytes.size() - at;
      break;
    }
    const int pattern = bytes[at];
    const int line = bytes[at + 1];
    const int step = bytes[at + 2];
    const std::uint8_t loudness = bytes[at + 3];
    const std::uint8_t* title = nullptr;
    if (pattern != lastSeen) {
      if (next + kTitleBytes > bytes.size()) {
        summary.droppedBytes = bytes.size() - at;
        break;
      }
      title = &bytes[next];
      next += kTitleBytes;
      lastSeen = pattern;
    }
    at = next;
    if (title && pattern < kMaxPatterns) onTitle(pattern, title);
    if (pattern >= kMaxPatterns || line >= kLines || step >= kMaxSteps) {
      ++summary.skippedRecords;
      continue;
    }
    summary.highestPattern = std::max(summary.highestPattern, pattern);
    // A velocity above 127 is no MIDI data byte; only a damaged file holds one.
    onRecord(ProjectHitRecord{pattern, line, step, std::min(loudness, kMaxLoudness)});
  }
  return summary;
}

bool HasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'K' && bytes[1] == 'V';
}

}  // namespace

ProjectReadResult ReadProjectBytes(std::span<const std::uint8_t> bytes, Document& doc) {
  ProjectReadResult result;
  if (!HasSignature(bytes)) {
    result.message = 18;
    return result;
  }
  // Nothing below can fail, so the document is changed only once the file is known to be ours.
  for (int p = 0; p <= doc.nextPatternNumber - 2 && p < kMaxPatterns; ++p) {
    doc.store.ClearPattern(p);
    doc.SetTitle(p, kUntitled);
  }

  // A file cut inside the header changes only the bytes it holds; the rest keeps its values.
  HeaderImage image = EncodeHeader(doc);
  const std::size_t headerBytes = std::min(bytes.size() - 2, kHeaderFieldBytes);
  std::copy_n(bytes.begin() + 2, headerBytes, image.begin());
  DecodeHeader(image, doc);

  std::bitset<kMaxPatterns> titled;
  const WalkSummary summary = WalkRecords(
      bytes,
      [&](int pattern, const std::uint8_t* title) {
        std::memcpy(doc.patternNames[pattern].data(), title, kTitleBytes);
        TerminateField(doc.patternNames[pattern].data(), kTitleBytes);
        titled.set(pattern);
      },
      [&](const ProjectHitRecord& r) { doc.store.Set(r.pattern, r.line, r.step, r.loudness); });
  // A title read for a pattern none of whose records could be stored must not linger beyond the
  // patterns in use, which are all "Untitled".
  for (int p = summary.highestPattern + 1; p < kMaxPatterns; ++p)
    if (titled.test(p)) doc.SetTitle(p, kUntitled);

  RebuildKeyMap(doc);
  result.ok = true;
  result.highestPattern = summary.highestPattern;
  result.headerComplete = bytes.size() >= kProjectHeaderBytes;
  result.skippedRecords = summary.skippedRecords;
  result.droppedBytes = summary.droppedBytes;
  return result;
}

std::vector<ProjectHitRecord> ReadProjectRecords(std::span<const std::uint8_t> bytes) {
  std::vector<ProjectHitRecord> records;
  ForEachProjectRecord(bytes, [&](const ProjectHitRecord& r) { records.push_back(r); });
  return records;
}

void ForEachProjectRecord(std::span<const std::uint8_t> bytes,
                          const std::function<void(const ProjectHitRecord&)>& onRecord) {
  if (!HasSignature(bytes)) return;
  WalkRecords(
      bytes, [](int, const std::uint8_t*) {}, onRecord);
}

ProjectReadResult ReadProjectFile(const std::string& path, Document& doc) {
  ProjectReadResult result;
  if (!HasProjectExtension(path)) {
    result.message = 16;
    return result;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    result.message = 1;
    return result;
  }
  const auto bytes = ReadFileBytes(path, kMaxProjectFileBytes + 1);
  if (!bytes) {
    result.message = 1;
    return result;
  }
  if (bytes->size() > kMaxProjectFileBytes) {
    result.message = 18;
    return result;
  }
  return ReadProjectBytes(*bytes, doc);
}

std::vector<std::uint8_t> EncodeProjectFile(const Document& doc) {
  std::vector<std::uint8_t> out;
  out.reserve(kProjectHeaderBytes + 4096);
  out.push_back('K');
  out.push_back('V');
  const HeaderImage image = EncodeHeader(doc);
  out.insert(out.end(), image.begin(), image.end());
  const int patterns = std::clamp(doc.patternCount, 0, kMaxPatterns);
  for (int p = 0; p < patterns; ++p) {
    bool first = true;
    for (int line = 0; line < kLines; ++line) {
      for (int step = 0; step < kMaxSteps; ++step) {
        const std::uint8_t v = doc.store.Get(p, line, step);
        if (v == 0) continue;
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(step), v});
        if (first) {
          const auto& title = doc.patternNames[p];
          out.insert(out.end(), title.begin(), title.end());
          first = false;
        }
      }
    }
  }
  return out;
}

bool WriteProjectFile(const std::string& path, const Document& doc) {
  return WriteFileAtomically(path, EncodeProjectFile(doc));
}

bool HasProjectExtension(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  constexpr std::string_view kExtension = "kvp";
  return std::equal(ext.begin(), ext.end(), kExtension.begin(), kExtension.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace kv
