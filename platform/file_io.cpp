#include "platform/file_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
std::optional<std::size_t> writeFailureAfter;
// The system's own limit on the links it follows in one path name.
constexpr int kMaxLinkHops = 40;

// Read-only to the user: the system refuses the write, or no write bit is set at all (which
// matters for root, whom the system lets write anything).
bool IsReadOnly(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0;
}

std::function<void(const std::string&)> folderSyncObserver;

bool SyncFolder(const std::filesystem::path& folder) {
  if (folderSyncObserver) folderSyncObserver(folder.string());
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t limit = bytes.size();
  if (writeFailureAfter && *writeFailureAfter < limit) limit = *writeFailureAfter;
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return limit == bytes.size();
}
}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  // A file of known size is read in one piece into a buffer of its size, one byte more so that its
  // end is met at once; one that is still growing, or has no size, is read on in chunks.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::size_t want = ec ? kChunk : static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes)) + 1;
  for (; bytes.size() < maxBytes; want = kChunk) {
    want = std::min(want, maxBytes - bytes.size());
    const std::size_t old = bytes.size();
    bytes.resize(old + want);
    in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(want));
    bytes.resize(old + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string SaveTargetOf(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target(path);
  std::error_code ec;
  // A chain of links is followed as the system follows it, and no further than it would (a loop
  // of links then names a target that cannot be written).
  for (int hop = 0; hop < kMaxLinkHops && fs::is_symlink(target, ec); ++hop) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.lexically_normal().string();
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  // Saving through a link writes the file it points at; replacing the link itself would cut it.
  const fs::path target(SaveTargetOf(path));
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || IsReadOnly(folder)) return false;
  const auto oldStatus = fs::status(target, ec);
  const bool replacing = !ec && fs::exists(oldStatus);
  // A rename would happily replace a file the user made read-only.
  if (replacing && (fs::is_directory(oldStatus) || IsReadOnly(target))) return false;
  std::random_device rd;
  const fs::path temp = folder / (".~" + target.filename().string() + "." + std::to_string(rd()) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  // The old file's permission bits, set on the open descriptor before the file takes its name.
  if (ok && replacing) ok = ::fchmod(fd, static_cast<mode_t>(oldStatus.permissions() & fs::perms::mask)) == 0;
  ok = (::fsync(fd) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new name lives in the folder: until the folder is on the disk, a power cut can bring back
  // the old file (or none) after the save was reported done.
  return SyncFolder(folder);
}

void SetWriteFailureAfterBytesForTesting(std::optional<std::size_t> bytes) {
  writeFailureAfter = bytes;
}

void SetFolderSyncObserverForTesting(std::function<void(const std::string& folder)> observer) {
  folderSyncObserver = std::move(observer);
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace kv
