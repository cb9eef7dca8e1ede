// kvtool info FILE.kvp: the project file as JSON, as the program holds it after opening it.
#include <bitset>
#include <iostream>
#include <string>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"

namespace kvtool {

namespace {

// Names and titles are 8-bit text of the old platform; bytes from 0x80 are taken as Latin-1 code
// points so the output is always valid UTF-8.
std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else if (byte >= 0x80) {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The hits the document holds after opening, each at the place of the record that put it there: a
// cell written twice keeps its later record, a record of loudness 0 leaves no hit.
std::vector<kv::ProjectHitRecord> HitsAsStored(std::vector<kv::ProjectHitRecord> records) {
  std::vector<kv::ProjectHitRecord> kept;
  std::bitset<kv::kStoreBytes> seen;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const std::size_t cell = kv::PatternStore::Offset(it->pattern, it->line, it->step);
    if (seen.test(cell)) continue;
    seen.set(cell);
    if (it->loudness != 0) kept.push_back(*it);
  }
  return {kept.rbegin(), kept.rend()};
}

void PrintInfo(const kv::Document& doc, const std::vector<kv::ProjectHitRecord>& hits, std::ostream& out) {
  out << "{\n";
  out << "  \"kitName\": " << JsonString(doc.KitName()) << ",\n";
  out << "  \"tempo\": " << doc.tempo << ",\n";
  out << "  \"divisionsPerBeat\": " << doc.divisionsPerBeat << ",\n";
  out << "  \"beatsPerMeasure\": " << doc.beatsPerMeasure << ",\n";
  out << "  \"kit\": [\n";
  for (int i = 0; i < kv::kKitEntries; ++i)
    out << "    {\"name\": " << JsonString(doc.kit.Name(i)) << ", \"key\": " << doc.kit.Key(i) << "}"
        << (i + 1 < kv::kKitEntries ? ",\n" : "\n");
  out << "  ],\n";
  out << "  \"song\": [";
  for (int i = 0; i < kv::SongLength(doc); ++i) out << (i ? ", " : "") << static_cast<int>(doc.songVector[i]);
  out << "],\n";
  out << "  \"patternCount\": " << doc.patternCount << ",\n";
  out << "  \"patterns\": [";
  for (int p = 0; p < doc.patternCount; ++p) {
    out << (p ? ",\n" : "\n") << "    {\"number\": " << p + 1 << ", \"title\": " << JsonString(doc.Title(p))
        << ", \"hits\": [";
    bool first = true;
    for (const auto& h : hits) {
      if (h.pattern != p) continue;
      out << (first ? "" : ", ") << "[" << h.line << ", " << h.step << ", " << static_cast<int>(h.loudness) << "]";
      first = false;
    }
    out << "]}";
  }
  out << (doc.patternCount ? "\n  ]\n" : "]\n");
  out << "}\n";
}

int RunInfo(std::span<const std::string> args) {
  const ParsedArgs parsed = ParseArgs(args, {}, 1, 1);
  if (!parsed.ok()) return UsageError("info", parsed.error);
  const std::string& path = parsed.positional[0];

  auto doc = NewStartupDocument();
  if (const int code = OpenProjectForTool(path, *doc); code != kExitOk) return code;
  // Opening succeeded, so the bytes are there; read them again for the records in file order.
  const auto bytes = kv::ReadFileBytes(path, kv::kMaxProjectFileBytes);
  if (!bytes) return InputError(path + ": cannot be opened");
  PrintInfo(*doc, HitsAsStored(kv::ReadProjectRecords(*bytes)), std::cout);
  std::cout.flush();
  return std::cout ? kExitOk : InputError("cannot write to standard output");
}

}  // namespace

KVTOOL_COMMAND("info", "FILE.kvp", RunInfo);

}  // namespace kvtool
