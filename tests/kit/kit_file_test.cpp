/*
 * Checks reading, writing and editing of drum kits, and how the kit, its name and the key map in
 * the document stay in step. A kit file is a plain table of 12-byte entries, and the tests build
 * their own variants of it in a temporary folder. Loading a kit rebuilds the key map, while
 * editing one key only adds to it. The last tests store a default kit in the profile and imitate
 * the next program start.
 */
#include "kit/kit_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

std::vector<std::uint8_t> StandardKitBytes() {
  const auto bytes = ReadFileBytes(StandardKitPath(), 1000);
  // EXPECT is used because ASSERT cannot leave a function that returns a value; on failure the
  // caller gets what was read, or an empty vector.
  EXPECT_TRUE(bytes && bytes->size() == static_cast<std::size_t>(kKitBytes));
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// A kit whose every byte differs from the standard kit's, so any byte a read takes is visible.
std::vector<std::uint8_t> OtherKitBytes() {
  std::vector<std::uint8_t> bytes(kKitBytes);
  for (int i = 0; i < kKitEntries; ++i) {
    const std::string name = "Inst" + std::to_string(i);
    // An entry holds the zero-terminated name from offset 0 and the key at offset 10. "Inst25"
    // with its zero takes 7 bytes, so it stays clear of the key.
    std::memcpy(&bytes[i * 12], name.c_str(), name.size() + 1);
    bytes[i * 12 + 10] = static_cast<std::uint8_t>(60 + i);
  }
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

// Starts each test with the standard kit loaded. The profile file is removed before and after,
// because a default kit stored by one test would change what LoadStartupKit() finds in the next.
class KitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<Document>();
    ASSERT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
    doc->SetKitName("standard");
    RebuildKeyMap(*doc);
    std::filesystem::remove(ProfilePath());
  }
  void TearDown() override { std::filesystem::remove(ProfilePath()); }
  std::unique_ptr<Document> doc;
  kvtest::TempDir dir;
};

TEST_F(KitFileTest, AShortKitFileChangesOnlyTheBytesItHolds) {
  const auto other = OtherKitBytes();
  const auto standard = StandardKitBytes();
  WriteBytes(dir.File("short.kbr"), {other.begin(), other.begin() + 100});
  ASSERT_TRUE(ReadKitFile(dir.File("short.kbr"), doc->kit));
  const auto now = doc->kit.Encode();
  // Entries 0 to 7 and the first 4 name bytes of entry 8 come from the file.
  EXPECT_TRUE(std::equal(now.begin(), now.begin() + 100, other.begin()));
  EXPECT_TRUE(std::equal(now.begin() + 100, now.end(), standard.begin() + 100));
}

TEST_F(KitFileTest, BytesAfterTheTableAreNotRead) {
  auto other = OtherKitBytes();
  // Pads the table with filler up to 400 bytes; the comparison below covers just the encoded
  // table, which must match the file's beginning.
  other.resize(400, 0xEE);
  WriteBytes(dir.File("long.kbr"), other);
  ASSERT_TRUE(ReadKitFile(dir.File("long.kbr"), doc->kit));
  const auto now = doc->kit.Encode();
  EXPECT_TRUE(std::equal(now.begin(), now.end(), other.begin()));
}

TEST_F(KitFileTest, LoadReplacesTheKitAndItsNameAndTheHigherLineWinsASharedKey) {
  auto other = OtherKitBytes();
  // Entries 3 and 9 now share key 90, so the key map has to choose between them.
  other[3 * 12 + 10] = 90;
  other[9 * 12 + 10] = 90;
  const std::string path = dir.File("ROCK.KBR");
  WriteBytes(path, other);
  ASSERT_TRUE(LoadKitIntoDocument(*doc, path));
  EXPECT_EQ(doc->KitName(), "ROCK.KBR");
  EXPECT_EQ(doc->kit.Name(4), "Inst4");
  EXPECT_EQ(doc->LineForKey(90), 9);
  // Key 64 is 60 + 4, an entry that shares its key with no other.
  EXPECT_EQ(doc->LineForKey(64), 4);
  EXPECT_EQ(doc->LineForKey(36), kNoLine);  // the standard kick's key no longer plays anything
  EXPECT_TRUE(doc->modified);

  ASSERT_TRUE(WriteKitFile(dir.File("copy.kbr"), doc->kit));
  // Writing the loaded kit gives back the same bytes, including the shared key, so nothing is lost
  // between reading and writing.
  EXPECT_EQ(ReadFileBytes(dir.File("copy.kbr"), 1000), other);
}

TEST_F(KitFileTest, AFailedLoadKeepsKitNameAndKeyMap) {
  const auto kit = doc->kit.Encode();
  // The key map is copied before the failing load, so a rebuild or a partial change would be seen
  // even if the kit itself stayed the same.
  const auto keyMap = doc->keyMap;
  EXPECT_FALSE(LoadKitIntoDocument(*doc, dir.File("missing.kbr")));
  EXPECT_EQ(doc->kit.Encode(), kit);
  EXPECT_EQ(doc->keyMap, keyMap);
  EXPECT_EQ(doc->KitName(), "standard");
  EXPECT_FALSE(doc->modified);
}

TEST_F(KitFileTest, ALongKitFileNameIsCutToTheFifteenCharactersOfTheField) {
  const std::string path = dir.File("a-rather-long-kit-name.kbr");
  WriteBytes(path, OtherKitBytes());
  ASSERT_TRUE(LoadKitIntoDocument(*doc, path));
  // The path's folder is dropped, and the name is cut after fifteen characters, which here removes
  // the extension too.
  EXPECT_EQ(doc->KitName(), "a-rather-long-k");
}

TEST(KitKeyText, TheFirstTwoCharactersAsADecimalNumber) {
  struct Case {
    const char* text;
    int key;
  };
  // Only two characters count, and a blank or a sign uses up one of them: "123" gives 12, while "
  // 7" and "+3" give a single digit. Reading stops at the first character that is no digit, so
  // "4x" gives 4 and "x1" gives 0.
  const Case cases[] = {{"5", 5},   {"36", 36}, {"4x", 4},   {"", 0},   {"  ", 0}, {" 7", 7},
                        {"-9", -9}, {"+3", 3},  {"123", 12}, {"x1", 0}, {"--", 0}, {"9 9", 9}};
  for (const auto& c : cases) EXPECT_EQ(ParseKitKeyText(c.text), c.key) << '"' << c.text << '"';
}

TEST_F(KitFileTest, AnEditedKeyPlaysItsLineWhileTheOldKeyStillPointsThereUntilTheNextRebuild) {
  doc->kit.SetKey(3, 38);
  RebuildKeyMap(*doc);
  const std::string name = doc->kit.Name(3);
  EXPECT_EQ(StoreKitEntryKey(*doc, 3, "40"), 40);
  EXPECT_EQ(doc->kit.Key(3), 40);
  EXPECT_EQ(doc->kit.Name(3), name);
  EXPECT_EQ(doc->LineForKey(40), 3);
  EXPECT_EQ(doc->LineForKey(38), 3);
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(KitListRowText(doc->kit, 3), "\t" + name + "\t40");
  RebuildKeyMap(*doc);
  // Not compared with kNoLine, because another line of the standard kit may use key 38.
  EXPECT_NE(doc->LineForKey(38), 3);
}

TEST_F(KitFileTest, AKeyWithoutAKeyMapEntryIsStoredAndShownButMapsNothing) {
  const auto keyMap = doc->keyMap;
  // The number is stored in the kit although the key map has no place for it; the returned value
  // is the key as parsed.
  EXPECT_EQ(StoreKitEntryKey(*doc, 2, "5"), 5);
  EXPECT_EQ(doc->kit.Key(2), 5);
  EXPECT_EQ(doc->keyMap, keyMap);
  EXPECT_EQ(StoreKitEntryKey(*doc, 2, ""), 0);
  EXPECT_EQ(doc->kit.Key(2), 0);
}

TEST_F(KitFileTest, AnEditedNameKeepsNineCharactersAndTheKey) {
  const auto key = doc->kit.Key(6);
  StoreKitEntryName(*doc, 6, "Tambourine!");
  // The name field has 10 bytes before the key, one of them for the closing zero, which leaves
  // nine characters.
  EXPECT_EQ(doc->kit.Name(6), "Tambourin");
  EXPECT_EQ(doc->kit.Key(6), key);
  EXPECT_TRUE(doc->modified);
  const auto kit = doc->kit.Encode();
  // Entry 25 exists in the table but cannot be edited; it and -1 are ignored, and the key variant
  // returns 0.
  StoreKitEntryName(*doc, 25, "nope");
  StoreKitEntryName(*doc, -1, "nope");
  EXPECT_EQ(StoreKitEntryKey(*doc, 25, "50"), 0);
  EXPECT_EQ(doc->kit.Encode(), kit);
}

TEST_F(KitFileTest, SetAsDefaultIsWhatTheNextStartLoads) {
  const std::string path = dir.File("ROCK.KBR");
  WriteBytes(path, OtherKitBytes());
  ASSERT_TRUE(WriteDefaultKitSetting(path, "ROCK.KBR"));
  EXPECT_EQ(GetProfileString("Drum Kit", "Default", "", ProfilePath()), path);

  auto next = std::make_unique<Document>();
  std::vector<int> shown;
  // The callback receives the numbers of messages that start-up would show; collecting them lets
  // the test require silence.
  LoadStartupKit(*next, [&](int m) { shown.push_back(m); });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(next->KitName(), "ROCK.KBR");
  EXPECT_EQ(next->kit.Name(0), "Inst0");
  EXPECT_EQ(next->LineForKey(61), 1);
  EXPECT_EQ(next->kit.Key(25), 0);  // start-up clears the spare entry's key
}

TEST_F(KitFileTest, StartUpFallsBackToTheStandardKitWhenTheDefaultFileIsGone) {
  ASSERT_TRUE(WriteDefaultKitSetting(dir.File("gone.kbr"), "gone.kbr"));
  auto next = std::make_unique<Document>();
  std::vector<int> shown;
  LoadStartupKit(*next, [&](int m) { shown.push_back(m); });
  // Exactly one message, number 30, reports the missing file.
  EXPECT_EQ(shown, std::vector<int>{30});
  // The name still comes from the setting, although the bytes are those of the standard kit.
  EXPECT_EQ(next->KitName(), "gone.kbr");
  const auto kit = next->kit.Encode();
  const auto standard = StandardKitBytes();
  // 300 bytes are the 25 playable entries of 12 bytes each. The spare entry is left out because
  // start-up changes its key.
  EXPECT_TRUE(std::equal(kit.begin(), kit.begin() + 300, standard.begin()));
}

TEST_F(KitFileTest, StartUpWithoutSettingsReadsTheStandardKit) {
  // SetUp() has removed the profile, so no default kit is stored, and the standard one loads
  // without a message.
  auto next = std::make_unique<Document>();
  std::vector<int> shown;
  LoadStartupKit(*next, [&](int m) { shown.push_back(m); });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(next->KitName(), "standard");
  EXPECT_EQ(next->kit.Name(0), "Kick");
  EXPECT_EQ(next->LineForKey(36), 0);
}

}  // namespace
}  // namespace kv
