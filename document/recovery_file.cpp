/*
 * Writes, finds, decodes and removes pairs of files that share one stem: a project copy and a
 * small text record naming its writer. FreePair picks the names; a later start scans the folder by
 * record, decodes each one, leaves out pairs whose writer still runs and tries to read the copy
 * beside it. Nothing is held in memory between calls, the folder is the only state, so the order
 * in which the two files are written and removed is what keeps a record from standing without its
 * copy.
 */
#include "document/recovery_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

#include "document/project_file.h"
#include "platform/file_io.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "[Recovery]";
constexpr std::string_view kPrefix = "recovery-";
constexpr std::string_view kRecordExtension = ".ini";
constexpr std::string_view kProjectExtension = ".kvp";
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// A path may hold any byte but the zero; the record is one value per line, so line ends and the
// escape itself are written as escapes.
std::string Escape(std::string_view text) {
  // The backslash has to be doubled as well: a path holding a backslash followed by the letter n
  // would otherwise come back from Unescape with a line end in it.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The reverse of Escape. A backslash at the very end, or before a character Escape never puts
// there, gives nullopt, so a cut or altered value is refused instead of being read as a different
// path.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x", " 12" and an empty value are refused, and so is a
  // value too large for the type, which from_chars reports as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A view only, so the text must outlive it. The temporary string in WriteRecoveryRecord does: it
// lives until the full expression with the write has ended.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The extension is appended, not swapped in with replace_extension, because a stem can hold a
// point itself: for "recovery-12.2" that call would take ".2" for the extension and yield
// "recovery-12.kvp", another pair's file.
RecoveryFiles FilesOfStem(const fs::path& folder, const std::string& stem) {
  return {(folder / (stem + std::string(kProjectExtension))).string(),
          (folder / (stem + std::string(kRecordExtension))).string()};
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as a taken
  // name.
  return fs::exists(fs::symlink_status(path, ec));
}

bool ProjectReads(const std::string& path) {
  // A document of its own: the reading must not touch the one the user works on.
  auto scratch = std::make_unique<Document>();
  return ReadProjectFile(path, *scratch).ok;
}

// The pair `stem` in `folder`, or `stem`.2, `stem`.3, ... where that is taken.
RecoveryFiles FreePair(const fs::path& folder, const std::string& stem) {
  // Both names must be free before a stem is used; a lone .kvp or .ini left behind is enough to
  // move on to the next number.
  for (int n = 1;; ++n) {
    RecoveryFiles files = FilesOfStem(folder, n == 1 ? stem : stem + "." + std::to_string(n));
    if (!Exists(files.project) && !Exists(files.record)) return files;
  }
}

}  // namespace

std::string EncodeRecoveryRecord(const RecoveryRecord& record) {
  std::string text(kSection);
  text += "\nProject=" + Escape(record.projectPath);
  text += "\nSaved=" + std::to_string(record.savedAt);
  text += "\nProcess=" + std::to_string(record.writer.pid);
  text += "\nStarted=" + std::to_string(record.writer.startTicks);
  text += "\nBoot=" + Escape(record.writer.bootId);
  text += "\n";
  return text;
}

// Lines outside the section, lines without "=" and unknown keys are passed over, and the order of
// the keys is free. A key that comes twice counts with its last value, even when that one does not
// parse.
std::optional<RecoveryRecord> DecodeRecoveryRecord(const std::string& text) {
  std::optional<std::string> project, boot;
  std::optional<std::int64_t> saved, pid;
  std::optional<std::uint64_t> started;
  bool inSection = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Escape leaves no raw carriage return in a value, so one at the end of a line can only belong
    // to the line ending.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      inSection = line == kSection;
      continue;
    }
    const auto eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    // Split at the first "=" only: "Project=/a=b" gives the path "/a=b".
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Project") project = Unescape(value);
    if (key == "Saved") saved = ParseNumber<std::int64_t>(value);
    if (key == "Process") pid = ParseNumber<std::int64_t>(value);
    if (key == "Started") started = ParseNumber<std::uint64_t>(value);
    if (key == "Boot") boot = Unescape(value);
  }
  // All five keys are required. An untitled document still passes, since "Project=" gives an empty
  // string and not nullopt.
  if (!project || !saved || !pid || !started || !boot) return std::nullopt;
  return RecoveryRecord{*project, *saved, ProcessIdentity{*pid, *started, *boot}};
}

RecoveryFiles NewRecoveryFiles(const std::string& folder, const ProcessIdentity& owner) {
  // A pair left by an earlier process of the same number keeps its name: the new one counts on.
  return FreePair(folder, std::string(kPrefix) + std::to_string(owner.pid));
}

bool WriteRecoveryFiles(const RecoveryFiles& files, std::span<const std::uint8_t> project,
                        const RecoveryRecord& record) {
  // The && stops at a failed copy, so the record is then not touched.
  return WriteFileAtomically(files.project, project) && WriteRecoveryRecord(files, record);
}

bool WriteRecoveryRecord(const RecoveryFiles& files, const RecoveryRecord& record) {
  return WriteFileAtomically(files.record, Bytes(EncodeRecoveryRecord(record)));
}

bool RemoveRecoveryFiles(const RecoveryFiles& files) {
  std::error_code ec;
  fs::remove(files.record, ec);
  fs::remove(files.project, ec);
  // The errors of the removals are ignored on purpose of this test: a file that was missing from
  // the start counts as gone.
  return !Exists(files.record) && !Exists(files.project);
}

// The search goes by the .ini files, so a copy without a record is not reported. A folder that
// cannot be opened gives an empty list.
std::vector<LeftRecovery> FindLeftRecoveries(const std::string& folder) {
  std::vector<LeftRecovery> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !name.ends_with(kRecordExtension) || !entry.is_regular_file(ec)) continue;
    LeftRecovery left;
    left.files = FilesOfStem(folder, name.substr(0, name.size() - kRecordExtension.size()));
    if (const auto text = ReadFileBytes(left.files.record, kMaxRecordBytes))
      left.record = DecodeRecoveryRecord(std::string(text->begin(), text->end()));
    // A record that does not decode names no writer to ask about, so its pair stays in the list as
    // damaged.
    if (left.record && StillRuns(left.record->writer)) continue;
    left.projectReads = ProjectReads(left.files.project);
    found.push_back(std::move(left));
  }
  // Damaged pairs are ordered by path because their record may be absent; savedAt is read only
  // once both sides are known to be undamaged, which guarantees a record.
  std::sort(found.begin(), found.end(), [](const LeftRecovery& a, const LeftRecovery& b) {
    if (a.Damaged() != b.Damaged()) return a.Damaged();
    if (a.Damaged()) return a.files.record < b.files.record;
    return a.record->savedAt > b.record->savedAt;
  });
  return found;
}

// FindLeftRecoveries does not descend into subfolders, so pairs moved here drop out of its search.
std::string DamagedRecoveryFolder(const std::string& folder) {
  return (fs::path(folder) / "damaged").string();
}

std::optional<RecoveryFiles> SetRecoveryFilesAside(const RecoveryFiles& files) {
  const fs::path aside = DamagedRecoveryFolder(fs::path(files.record).parent_path().string());
  std::error_code ec;
  fs::create_directories(aside, ec);
  // Tested instead of the result of create_directories, so a folder that already existed is as
  // good as a new one.
  if (!fs::is_directory(aside, ec)) return std::nullopt;
  const RecoveryFiles moved = FreePair(aside, fs::path(files.record).stem().string());
  for (const auto& [from, to] : {std::pair{files.project, moved.project}, std::pair{files.record, moved.record}}) {
    // A damaged pair may consist of the record alone; the missing file is skipped and the returned
    // pair still names a place for it.
    if (!Exists(from)) continue;
    fs::rename(from, to, ec);
    if (ec) return std::nullopt;
  }
  return moved;
}

}  // namespace kv
