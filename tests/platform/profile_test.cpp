/*
 * Checks reading and writing of settings in an INI file. The tests write through
 * WriteProfileString and look the values up again through GetProfileString, passing a default that
 * differs from the stored value, so a lookup that misses shows. Where layout matters, the whole
 * text of the file is compared.
 */
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

std::string ReadText(const std::string& path) {
  // A failed read becomes an empty string, which then fails the comparison with the expected text.
  const auto bytes = ReadFileBytes(path, 1 << 16);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
  kvtest::TempDir dir;
  const std::string ini = dir.File("KVPRO.INI");
  EXPECT_EQ(GetProfileString("Midi Settings", "Output", "<none>", ini), "<none>");
  // The file now exists, so the next lookups miss by key and then by section: Input is there, but
  // under another section.
  ASSERT_TRUE(WriteProfileString("Midi Settings", "Input", "Keys", ini));
  EXPECT_EQ(GetProfileString("Midi Settings", "Output", "<none>", ini), "<none>");
  EXPECT_EQ(GetProfileString("Drum Kit", "Input", "x", ini), "x");
}

TEST(Profile, SectionsAndKeysIgnoreCaseAndWritesKeepTheRest) {
  kvtest::TempDir dir;
  const std::string ini = dir.File("KVPRO.INI");
  ASSERT_TRUE(WriteProfileString("Midi Settings", "Output", "Synth A", ini));
  ASSERT_TRUE(WriteProfileString("Drum Kit", "Name", "ROCK.KBR", ini));
  ASSERT_TRUE(WriteProfileString("MIDI SETTINGS", "output", "Synth B", ini));  // keeps the key as written first
  ASSERT_TRUE(WriteProfileString("midi settings", "Midi Thru", "ON", ini));
  EXPECT_EQ(GetProfileString("midi settings", "OUTPUT", "", ini), "Synth B");
  EXPECT_EQ(GetProfileString("Midi Settings", "Midi Thru", "OFF", ini), "ON");
  EXPECT_EQ(GetProfileString("Drum Kit", "Name", "standard", ini), "ROCK.KBR");
  // Output is replaced in place, and Midi Thru joins the end of its own section, not the end of
  // the file.
  EXPECT_EQ(ReadText(ini), "[Midi Settings]\nOutput=Synth B\nMidi Thru=ON\n\n[Drum Kit]\nName=ROCK.KBR\n");
}

TEST(Profile, ReadsAreCutToTheOldBufferLengthAndAFileOfOneBlankHasNothing) {
  kvtest::TempDir dir;
  const std::string ini = dir.File("KVPRO.INI");
  ASSERT_TRUE(WriteProfileString("Kelvorama Professional", "Config", "Z1234567890", ini));
  // The length of 3 counts characters of the value: 11 are stored and "Z12" comes back.
  EXPECT_EQ(GetProfileString("Kelvorama Professional", "Config", "ZZ", ini, 3), "Z12");
  const std::uint8_t blank[] = {' '};
  ASSERT_TRUE(WriteFileAtomically(ini, blank));
  EXPECT_EQ(GetProfileString("Kelvorama Professional", "Config", "ZZ", ini), "ZZ");
}

}  // namespace
}  // namespace kv
