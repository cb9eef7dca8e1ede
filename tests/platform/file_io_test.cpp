#include <filesystem>

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FileIo, ReadsAreBoundedAndMissingFilesAreReported) {
  kvtest::TempDir dir;
  const std::string path = dir.File("a.bin");
  ASSERT_TRUE(WriteFileAtomically(path, Bytes("0123456789")));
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
  for (std::size_t cut = 0; cut < newBytes.size(); ++cut) {
    SetWriteFailureAfterBytesForTesting(cut);
    EXPECT_FALSE(WriteFileAtomically(path, newBytes));
    EXPECT_EQ(*ReadFileBytes(path, 1000), oldBytes) << cut;
  }
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  ASSERT_TRUE(WriteFileAtomically(path, newBytes));
  EXPECT_EQ(*ReadFileBytes(path, 1000), newBytes);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(FileIo, ASaveIntoAMissingFolderFails) {
  kvtest::TempDir dir;
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/x.kvp"), Bytes("x")));
}

}  // namespace
}  // namespace kv
