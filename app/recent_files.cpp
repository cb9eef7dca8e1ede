/*
 * Keeps the list in the profile file alone: each add or remove reads all slots, edits the result
 * in memory and writes all slots back. A gap or repeat found while reading is therefore closed by
 * the next write.
 */
#include "app/recent_files.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/profile.h"

namespace kv {

namespace {

constexpr const char* kSection = "Recent Files";

std::string KeyOf(int index) {
  return "File" + std::to_string(index + 1);
}

bool WriteList(const std::vector<std::string>& list, const std::string& ini) {
  bool ok = true;
  // Slots past the end are written empty, so after a removal that leaves two entries, File3 and
  // File4 hold no stale path.
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::string value = i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : std::string();
    // The write stands before `&& ok`: one failure doesn't keep the later slots from being
    // written.
    ok = WriteProfileString(kSection, KeyOf(i), value, ini) && ok;
  }
  return ok;
}

}  // namespace

std::vector<std::string> ReadRecentFiles(const std::string& ini) {
  std::vector<std::string> list;
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::string path = GetProfileString(kSection, KeyOf(i), "", ini);
    if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  }
  return list;
}

bool AddRecentFile(const std::string& path, const std::string& ini) {
  std::vector<std::string> list = ReadRecentFiles(ini);
  std::erase(list, path);
  list.insert(list.begin(), path);
  // Only a longer list is cut, since resizing a shorter one would pad it with empty paths.
  if (list.size() > static_cast<std::size_t>(kMaxRecentFiles)) list.resize(kMaxRecentFiles);
  return WriteList(list, ini);
}

bool RemoveRecentFile(const std::string& path, const std::string& ini) {
  std::vector<std::string> list = ReadRecentFiles(ini);
  std::erase(list, path);
  return WriteList(list, ini);
}

std::string RecentFileMenuText(int index, const std::string& path) {
  // A "&" in a file name would mark the next letter as the item's key: doubled, it shows as itself.
  std::string name;
  for (const char c : FileNameOf(path)) {
    name += c;
    if (c == '&') name += '&';
  }
  return "&" + std::to_string(index + 1) + " " + name;
}

}  // namespace kv
