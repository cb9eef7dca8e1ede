/*
 * Reads and writes single values of an INI file, going through the whole text on each call and
 * keeping nothing in between. ReadLines splits the file, and SectionName and KeyName classify each
 * line for both the reader and the writer. The writer changes or adds one line in memory and then
 * replaces the file, so the other lines keep their order and text, comments included.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/file_io.h"

namespace kv {

namespace {

constexpr std::size_t kMaxProfileBytes = 1 << 20;

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative values, which bytes above 127 can
           // be where char is signed.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// `whole` (when given) says whether the lines are the whole file: a larger file gives its first
// kMaxProfileBytes only, and a file that exists but cannot be read gives none.
std::vector<std::string> ReadLines(const std::string& file, bool* whole = nullptr) {
  std::vector<std::string> lines;
  // Asking for one byte over the limit tells a file of exactly the limit from a larger one.
  auto bytes = ReadFileBytes(file, kMaxProfileBytes + 1);
  std::error_code ec;
  // A missing file counts as whole, with no lines, which lets the first write create it.
  if (whole) *whole = bytes ? bytes->size() <= kMaxProfileBytes : !std::filesystem::exists(file, ec);
  if (!bytes) return lines;
  if (bytes->size() > kMaxProfileBytes) bytes->resize(kMaxProfileBytes);
  std::string line;
  for (std::uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') return Trim(line.substr(1, line.size() - 2));
  return std::nullopt;
}

// The key of a "key=value" line, or nullopt for other lines.
std::optional<std::string_view> KeyName(std::string_view line) {
  // A line such as ";x=1" has the key ";x", so an entry commented out this way never matches "x".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                             const std::string& file, std::size_t maxChars) {
  bool inSection = false;
  for (const std::string& line : ReadLines(file)) {
    // Tested before the key, so a header such as "[a=b]" is not taken for an entry. A section that
    // appears twice is searched both times, and the first matching key wins.
    if (auto name = SectionName(line)) {
      inSection = SameText(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto k = KeyName(line); k && SameText(*k, key)) {
      // Only the first "=" divides: "a=b=c" gives "b=c".
      std::string value(Trim(std::string_view(line).substr(line.find('=') + 1)));
      return value.substr(0, maxChars);
    }
  }
  return std::string(fallback.substr(0, std::min(maxChars, fallback.size())));
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file) {
  bool whole = true;
  std::vector<std::string> lines = ReadLines(file, &whole);
  // Rewriting only the part that was read would cut the rest of the file away.
  if (!whole) return false;
  const std::string entry = std::string(key) + "=" + std::string(value);
  bool inSection = false;
  std::optional<std::size_t> sectionEnd;  // index after the last line of the matching section
  bool written = false;
  for (std::size_t i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionName(lines[i])) {
      // Only the first section of that name is looked at. A key added there is found by
      // GetProfileString ahead of one in a later section of the same name.
      if (inSection) break;
      inSection = SameText(*name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (auto k = KeyName(lines[i]); k && SameText(*k, key)) {
      // The key keeps the spelling it has in the file; blanks around it and around the "=" are
      // dropped.
      lines[i] = std::string(*k) + "=" + std::string(value);
      written = true;
    } else if (!Trim(lines[i]).empty()) {
      // Blank lines do not move the insertion point. With "[A]", "x=1", "" and "[B]" it stays at
      // 2, so a new key goes right after "x=1" and the gap before "[B]" remains.
      sectionEnd = i + 1;
    }
  }
  if (!written) {
    if (sectionEnd) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
    } else {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(entry);
    }
  }
  std::string text;
  // Each line goes back with a plain newline, as ReadLines removed the carriage returns before the
  // line ends.
  for (const auto& l : lines) text += l + "\n";
  return WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kv
