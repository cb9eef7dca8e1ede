// The settings-file reader and writer on any KVPRO.INI: every key reads without a crash, and
// writing one key makes exactly that key read back as written while every other key keeps its
// value. The keys asked for are the program's own and the sections and keys the file itself names.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

namespace {

using Query = std::pair<std::string, std::string>;  // section, key

const Query kProgramKeys[] = {
    {"Drum Kit", "Default"}, {"Midi Settings", "Output"}, {"Kelvorama Professional", "Config"}};
const char* const kValues[] = {"/home/user/kits/ROCK.KBR", "", "Virtual out 2"};
constexpr std::size_t kMaxNamed = 3;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A few sections and keys as the file spells them, so the fuzzer reaches matches and near misses.
std::vector<Query> QueriesOf(std::string_view text) {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      if (sections.size() < kMaxNamed) sections.emplace_back(Trim(line.substr(1, line.size() - 2)));
    } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos && keys.size() < kMaxNamed) {
      keys.emplace_back(Trim(line.substr(0, eq)));
    }
  }
  std::vector<Query> queries(std::begin(kProgramKeys), std::end(kProgramKeys));
  for (const auto& s : sections)
    for (const auto& k : keys) queries.emplace_back(s, k);
  return queries;
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = kvfuzz::ScratchPath(".ini");
  kvfuzz::WriteScratch(path, {data, size});
  const std::vector<Query> queries = QueriesOf({reinterpret_cast<const char*>(data), size});

  constexpr std::string_view kMissing = "\x01missing";
  std::vector<std::string> before;
  for (const auto& [section, key] : queries) before.push_back(kv::GetProfileString(section, key, kMissing, path));

  const std::uint32_t h = Hash(data, size);
  const std::size_t limit = h % 12;
  const std::string limited = kv::GetProfileString(queries[0].first, queries[0].second, kMissing, path, limit);
  KV_FUZZ_CHECK(limited == before[0].substr(0, limit));

  const Query& target = queries[(h >> 4) % queries.size()];
  const std::string value = kValues[(h >> 8) % std::size(kValues)];
  KV_FUZZ_CHECK(kv::WriteProfileString(target.first, target.second, value, path));
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const auto& [section, key] = queries[i];
    const std::string now = kv::GetProfileString(section, key, kMissing, path);
    if (SameText(section, target.first) && SameText(key, target.second))
      KV_FUZZ_CHECK(now == value);
    else
      KV_FUZZ_CHECK(now == before[i]);
  }
  return 0;
}
