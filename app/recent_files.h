// The last four projects opened or saved, newest first, kept in KVPRO.INI under [Recent Files] as
// File1 to File4 (full paths). The File popups list them as "&1 name" to "&4 name".
#pragma once

#include <string>
#include <vector>

namespace kv {

inline constexpr int kMaxRecentFiles = 4;

// The list in `ini`, newest first; empty entries and repeats are passed over.
std::vector<std::string> ReadRecentFiles(const std::string& ini);

// `path` goes to the top of the list (out of the place it held before); the fifth falls off.
// False when the file cannot be written.
bool AddRecentFile(const std::string& path, const std::string& ini);

// `path` leaves the list; the ones after it move up. False when the file cannot be written.
bool RemoveRecentFile(const std::string& path, const std::string& ini);

// "&2 SONG.KVP": the menu text of the entry at `index` (from 0).
std::string RecentFileMenuText(int index, const std::string& path);

}  // namespace kv
