// Bounded whole-file reads and saves that never destroy the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv {

// At most `maxBytes` bytes from the start of the file; nullopt when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Writes a temporary file in the target's folder and renames it over the target, so a failure at
// any point leaves the old file whole, then syncs the folder so the new name survives a power cut.
// A target that is a symbolic link is saved at the link's destination and the link stays; the old
// file's permission bits are kept. A read-only file or folder is refused before anything is
// written. False when any step fails (nothing is left behind then).
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Where a save of `path` writes: `path` itself, or the end of the chain of links it names.
std::string SaveTargetOf(const std::string& path);

// For tests of the save path: when set, the write fails after this many bytes of the temporary file.
void SetWriteFailureAfterBytesForTesting(std::optional<std::size_t> bytes);

// For tests of the save path: called with the folder each time a save syncs it after the rename.
void SetFolderSyncObserverForTesting(std::function<void(const std::string& folder)> observer);

// "ROCK.KBR" from "/a/b/ROCK.KBR".
std::string FileNameOf(const std::string& path);

}  // namespace kv
