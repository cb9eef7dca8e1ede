// kvtool info FILE.kvp: the project file as JSON, as the program holds it after opening it.
#include <algorithm>
#include <string>
#include <vector>

#include "document/project_file.h"
#include "platform/file_io.h"
#include "tools/kvtool_args.h"
#include "tools/kvtool_command.h"
#include "tools/kvtool_project.h"
#include "tools/output_buffer.h"

namespace kvtool {

namespace {

// Names and titles are 8-bit text of the old platform; bytes from 0x80 are taken as Latin-1 code
// points so the output is always valid UTF-8.
void AppendJsonString(OutputBuffer& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out.Append('\\');
      out.Append(c);
    } else if (byte == '\n') {
      out.Append("\\n");
    } else if (byte == '\t') {
      out.Append("\\t");
    } else if (byte < 0x20) {
      out.Append("\\u00");
      out.Append(kHex[byte >> 4]);
      out.Append(kHex[byte & 0xF]);
    } else if (byte >= 0x80) {
      out.Append(static_cast<char>(0xC0 | (byte >> 6)));
      out.Append(static_cast<char>(0x80 | (byte & 0x3F)));
    } else {
      out.Append(c);
    }
  }
  out.Append('"');
}

struct Hit {
  std::uint32_t order;
  int line;
  int step;
  std::uint8_t loudness;
};

// The hits the document holds after opening, each at the place of the record that put it there: a
// cell written twice keeps its later record, a record of loudness 0 leaves no hit. One slot per
// cell of the store, however many records a file repeats.
class StoredHits {
 public:
  explicit StoredHits(std::span<const std::uint8_t> bytes) : order_(kv::kStoreBytes), loudness_(kv::kStoreBytes) {
    std::uint32_t order = 0;
    kv::ForEachProjectRecord(bytes, [&](const kv::ProjectHitRecord& r) {
      const std::size_t cell = kv::PatternStore::Offset(r.pattern, r.line, r.step);
      order_[cell] = ++order;
      loudness_[cell] = r.loudness;
    });
  }

  // The hits of one pattern in file order, into `hits`.
  void Of(int pattern, std::vector<Hit>& hits) const {
    hits.clear();
    for (int line = 0; line < kv::kLines; ++line)
      for (int step = 0; step < kv::kMaxSteps; ++step) {
        const std::size_t cell = kv::PatternStore::Offset(pattern, line, step);
        if (order_[cell] != 0 && loudness_[cell] != 0) hits.push_back({order_[cell], line, step, loudness_[cell]});
      }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.order < b.order; });
  }

 private:
  std::vector<std::uint32_t> order_;  // 0: no record for the cell
  std::vector<std::uint8_t> loudness_;
};

void PrintInfo(const kv::Document& doc, const StoredHits& stored, OutputBuffer& out) {
  out.Append("{\n  \"kitName\": ");
  AppendJsonString(out, doc.KitName());
  out.Append(",\n  \"tempo\": ");
  out.AppendNumber(doc.tempo);
  out.Append(",\n  \"divisionsPerBeat\": ");
  out.AppendNumber(doc.divisionsPerBeat);
  out.Append(",\n  \"beatsPerMeasure\": ");
  out.AppendNumber(doc.beatsPerMeasure);
  out.Append(",\n  \"kit\": [\n");
  for (int i = 0; i < kv::kKitEntries; ++i) {
    out.Append("    {\"name\": ");
    AppendJsonString(out, doc.kit.Name(i));
    out.Append(", \"key\": ");
    out.AppendNumber(doc.kit.Key(i));
    out.Append(i + 1 < kv::kKitEntries ? "},\n" : "}\n");
  }
  out.Append("  ],\n  \"song\": [");
  for (int i = 0; i < kv::SongLength(doc); ++i) {
    if (i) out.Append(", ");
    out.AppendNumber(static_cast<int>(doc.songVector[i]));
  }
  out.Append("],\n  \"patternCount\": ");
  out.AppendNumber(doc.patternCount);
  out.Append(",\n  \"patterns\": [");
  std::vector<Hit> hits;
  for (int p = 0; p < doc.patternCount; ++p) {
    out.Append(p ? ",\n    {\"number\": " : "\n    {\"number\": ");
    out.AppendNumber(p + 1);
    out.Append(", \"title\": ");
    AppendJsonString(out, doc.Title(p));
    out.Append(", \"hits\": [");
    stored.Of(p, hits);
    for (std::size_t h = 0; h < hits.size(); ++h) {
      out.Append(h ? ", [" : "[");
      out.AppendNumber(hits[h].line);
      out.Append(", ");
      out.AppendNumber(hits[h].step);
      out.Append(", ");
      out.AppendNumber(static_cast<int>(hits[h].loudness));
      out.Append(']');
    }
    out.Append("]}");
  }
  out.Append(doc.patternCount ? "\n  ]\n}\n" : "]\n}\n");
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
  OutputBuffer out;
  PrintInfo(*doc, StoredHits(*bytes), out);
  return out.Flush() ? kExitOk : InputError("cannot write to standard output");
}

}  // namespace

KVTOOL_COMMAND("info", "FILE.kvp",
               "Prints a project file as JSON, as the program holds it after opening it: the kit's name,\n"
               "tempo, divisions per beat, beats per measure, the kit, the song and every pattern in use\n"
               "with its title and hits ([line, step, loudness]). Damage the reading went past is named\n"
               "on stderr.\n",
               RunInfo);

}  // namespace kvtool
