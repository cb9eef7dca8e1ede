// Project files (.kvp): signature "KV", the header (kit name, tempo, kit, song, divisions, beats),
// then one 4-byte record per hit with each pattern's title after its first record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/document.h"

namespace kv {

struct ProjectReadResult {
  bool ok = false;
  int message = 0;          // the numbered message to show on failure (1, 16, 18), 0 on success
  int highestPattern = 0;   // highest pattern index among the records (0 without records)
};

// Reads a project file into `doc` as File Open does (the patterns in use of `doc` are emptied and
// retitled first, as in the original). On any failure `doc` is exactly as it was.
ProjectReadResult ReadProjectFile(const std::string& path, Document& doc);
ProjectReadResult ReadProjectBytes(std::span<const std::uint8_t> bytes, Document& doc);

// The bytes WriteProjectFile writes for `doc`.
std::vector<std::uint8_t> EncodeProjectFile(const Document& doc);
// False when the file cannot be written; the old file is then whole.
bool WriteProjectFile(const std::string& path, const Document& doc);

// The extension check of Open: "kvp" after the last point, any case.
bool HasProjectExtension(const std::string& path);

}  // namespace kv
