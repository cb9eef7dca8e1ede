/*
 * Saves and reads back small files in a temporary folder to pin down what an atomic save promises.
 * A save either replaces the whole file or leaves the old one, with no stray files, and it
 * respects links and permission bits. Failure and folder sync are reached through hooks that apply
 * to the whole program, so each test that sets one resets it before it ends.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(FileIo, ReadsAreBoundedAndMissingFilesAreReported) {
  kvtest::TempDir dir;
  const std::string path = dir.File("a.bin");
  ASSERT_TRUE(WriteFileAtomically(path, Bytes("0123456789")));
  // The limit cuts the read short and is not an error: of ten bytes the first four come back. A
  // limit above the size gives the whole file.
  EXPECT_EQ(*ReadFileBytes(path, 4), Bytes("0123"));
  EXPECT_EQ(*ReadFileBytes(path, 100), Bytes("0123456789"));
  EXPECT_FALSE(ReadFileBytes(dir.File("missing"), 10).has_value());
}

TEST(FileIo, AFailedSaveAtAnyByteLeavesTheOldFileWholeAndNoTemporaryBehind) {
  kvtest::TempDir dir;
  const std::string path = dir.File("doc.kvp");
  const auto oldBytes = Bytes("the old document");
  const auto newBytes = Bytes("a longer new document that replaces it");
  ASSERT_TRUE(WriteFileAtomically(path, oldBytes));
  // Stops the write after 0, 1 and so on up to 37 of the 38 new bytes. The new text is longer than
  // the 16 bytes of the old one, so cuts before and after the old length are both covered.
  for (std::size_t cut = 0; cut < newBytes.size(); ++cut) {
    SetWriteFailureAfterBytesForTesting(cut);
    EXPECT_FALSE(WriteFileAtomically(path, newBytes));
    EXPECT_EQ(*ReadFileBytes(path, 1000), oldBytes) << cut;
  }
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  ASSERT_TRUE(WriteFileAtomically(path, newBytes));
  EXPECT_EQ(*ReadFileBytes(path, 1000), newBytes);
  // The folder must hold the document alone. A temporary file left by one of the failed saves
  // would raise the count.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(FileIo, ASaveIntoAMissingFolderFails) {
  kvtest::TempDir dir;
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/x.kvp"), Bytes("x")));
}

namespace fs = std::filesystem;

fs::perms PermsOf(const std::string& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(FileIo, ASaveSyncsTheFolderAfterTheRename) {
  kvtest::TempDir dir;
  const std::string path = dir.File("doc.kvp");
  std::vector<std::string> synced;
  bool renamedBeforeSync = false;
  // The file is read from within the observer. Finding "new" there shows that the rename came
  // before the sync, so the sync covers the new directory entry.
  SetFolderSyncObserverForTesting([&](const std::string& folder) {
    synced.push_back(folder);
    renamedBeforeSync = ReadFileBytes(path, 100) == Bytes("new");
  });
  ASSERT_TRUE(WriteFileAtomically(path, Bytes("new")));
  // The observer refers to locals of this test and must not outlive them.
  SetFolderSyncObserverForTesting(nullptr);
  ASSERT_EQ(synced.size(), 1u);
  // Compares the folders themselves and not their spelling, which may differ for the same
  // directory.
  EXPECT_TRUE(fs::equivalent(synced[0], dir.path()));
  EXPECT_TRUE(renamedBeforeSync);
}

TEST(FileIo, ASaveThroughALinkWritesItsDestinationAndKeepsTheLink) {
  kvtest::TempDir dir;
  fs::create_directory(dir.File("real"));
  const std::string destination = dir.File("real/song.kvp");
  ASSERT_TRUE(WriteFileAtomically(destination, Bytes("old")));
  // An unusual mode, so that the check after the save cannot pass merely because a new file got
  // the default bits.
  fs::permissions(destination, fs::perms(0640));
  // A relative link to a relative link: each hop is resolved from its own folder.
  fs::create_symlink("real/song.kvp", dir.File("hop.kvp"));
  fs::create_symlink("hop.kvp", dir.File("link.kvp"));
  // Renaming onto "link.kvp" itself would put a plain file in place of the link, so the save has
  // to follow link.kvp to hop.kvp to real/song.kvp and replace the file there.
  ASSERT_TRUE(WriteFileAtomically(dir.File("link.kvp"), Bytes("new")));
  EXPECT_TRUE(fs::is_symlink(dir.File("link.kvp")));
  EXPECT_TRUE(fs::is_symlink(dir.File("hop.kvp")));
  EXPECT_EQ(fs::read_symlink(dir.File("link.kvp")), fs::path("hop.kvp"));
  EXPECT_EQ(*ReadFileBytes(destination, 100), Bytes("new"));
  EXPECT_EQ(PermsOf(destination), fs::perms(0640));
  // A link whose file does not exist yet: the save creates the file where it points.
  fs::create_symlink("real/fresh.kvp", dir.File("dangling.kvp"));
  ASSERT_TRUE(WriteFileAtomically(dir.File("dangling.kvp"), Bytes("first")));
  EXPECT_TRUE(fs::is_symlink(dir.File("dangling.kvp")));
  EXPECT_EQ(*ReadFileBytes(dir.File("real/fresh.kvp"), 100), Bytes("first"));
}

TEST(FileIo, ASaveKeepsTheOldFilesPermissionBits) {
  kvtest::TempDir dir;
  const std::string path = dir.File("doc.kvp");
  // A file put in place by a rename brings its own mode, so the old one has to be carried over.
  // Each mode here lets the owner write, as the save would otherwise be refused.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0644), fs::perms(0664), fs::perms(0755)}) {
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("old")));
    fs::permissions(path, mode);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("new")));
    EXPECT_EQ(PermsOf(path), mode) << static_cast<int>(mode);
  }
}

TEST(FileIo, AReadOnlyFileOrFolderIsRefusedAndLeftAsItWas) {
  kvtest::TempDir dir;
  const std::string file = dir.File("locked.kvp");
  ASSERT_TRUE(WriteFileAtomically(file, Bytes("old")));
  fs::permissions(file, fs::perms(0444));
  // On POSIX systems a rename needs write permission on the folder only, so it could replace a
  // read-only file. The refusal therefore has to come from a check of the file itself.
  EXPECT_FALSE(WriteFileAtomically(file, Bytes("new")));
  EXPECT_EQ(*ReadFileBytes(file, 100), Bytes("old"));
  EXPECT_EQ(PermsOf(file), fs::perms(0444));

  fs::create_directory(dir.File("shut"));
  const std::string inside = dir.File("shut/doc.kvp");
  ASSERT_TRUE(WriteFileAtomically(inside, Bytes("old")));
  // Without write permission on the folder no entry can be added or replaced, so both an existing
  // and a new name must fail.
  fs::permissions(dir.File("shut"), fs::perms(0555));
  EXPECT_FALSE(WriteFileAtomically(inside, Bytes("new")));
  EXPECT_FALSE(WriteFileAtomically(dir.File("shut/other.kvp"), Bytes("new")));
  EXPECT_EQ(*ReadFileBytes(inside, 100), Bytes("old"));
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.File("shut"))) ++files;
  EXPECT_EQ(files, 1);
  // Write permission is given back so that the temporary folder's contents can be deleted.
  fs::permissions(dir.File("shut"), fs::perms(0755));
}

}  // namespace
}  // namespace kv
