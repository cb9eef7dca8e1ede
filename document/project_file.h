// Project files (.kvp): signature "KV", the header (kit name, tempo, kit, song, divisions, beats),
// then one 4-byte record per hit with each pattern's title after its first record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"

namespace kv {

inline constexpr std::size_t kProjectHeaderBytes = 636;  // signature included; records start here
inline constexpr std::size_t kProjectRecordBytes = 4;
// No file the program writes comes near this (at most 642636 bytes); anything larger is refused
// instead of being read into memory.
inline constexpr std::size_t kMaxProjectFileBytes = 16 * 1024 * 1024;

struct ProjectReadResult {
  bool ok = false;
  int message = 0;         // the numbered message to show on failure (1, 16, 18), 0 on success
  int highestPattern = 0;  // highest pattern index among the records (0 without records)

  // What the reading met on the way, for tools that report damaged files. None of it is a failure.
  bool headerComplete = false;   // false: the file ends inside the header; later fields kept their values
  int skippedRecords = 0;        // records whose pattern, line or step has no place in the store
  std::size_t droppedBytes = 0;  // the bytes of a record (or its title) cut short by the end of the file
};

// Reads a project file into `doc` as File Open does (the patterns in use of `doc` are emptied and
// retitled first). On any failure `doc` is exactly as it was. Message 16 for a name without the
// kvp extension, 1 when the file cannot be opened, 18 when it is not a project file.
ProjectReadResult ReadProjectFile(const std::string& path, Document& doc);
// The same from bytes already in memory (no extension check).
ProjectReadResult ReadProjectBytes(std::span<const std::uint8_t> bytes, Document& doc);

// One hit record of a file as it reaches the store, in file order.
struct ProjectHitRecord {
  int pattern = 0;
  int line = 0;
  int step = 0;
  std::uint8_t loudness = 0;
};
// The records that ReadProjectBytes stores, in file order: records without a place in the store
// and a record cut short are left out. Empty when the signature is wrong.
std::vector<ProjectHitRecord> ReadProjectRecords(std::span<const std::uint8_t> bytes);
// The same records one at a time, for a reader that keeps only what it needs of them.
void ForEachProjectRecord(std::span<const std::uint8_t> bytes,
                          const std::function<void(const ProjectHitRecord&)>& onRecord);

// The bytes WriteProjectFile writes for `doc`.
std::vector<std::uint8_t> EncodeProjectFile(const Document& doc);
// False when the file cannot be written; the old file is then whole.
bool WriteProjectFile(const std::string& path, const Document& doc);

// The extension check of Open: "kvp" after the last point of the file name, any case.
bool HasProjectExtension(const std::string& path);

}  // namespace kv
