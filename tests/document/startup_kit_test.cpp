/*
 * Checks which drum kit is loaded at program start and that the document is emptied in the
 * process. LoadStartupKit takes the kit named in the settings, falls back to the standard kit, and
 * reports problems through a callback that gets message numbers. The fixture points the settings
 * to a temporary folder through the environment, so a test has to write its settings before it
 * calls Load.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit_file.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

class StartupKit : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVPRO_CONFIG_DIR", config.path().c_str(), 1);
    // Leaves traces of an earlier document in the store, the song, a title and the kit, so that
    // the reset has something to remove.
    doc.store.Set(5, 3, 7, 90);
    doc.songVector[0] = 1;
    doc.SetTitle(3, "Old");
    doc.kit.SetKey(25, 12);
  }
  void Load() {
    LoadStartupKit(doc, [this](int n) { shown.push_back(n); });
  }

  kvtest::TempDir config;
  Document doc;
  std::vector<int> shown;
};

TEST_F(StartupKit, WithoutSettingsTheStandardKitIsReadAndTheDocumentReset) {
  Load();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(doc.KitName(), "standard");
  EXPECT_EQ(doc.kit.Name(0), "Kick");
  EXPECT_EQ(doc.kit.Key(0), 36);
  EXPECT_EQ(doc.LineForKey(36), 0);
  EXPECT_FALSE(doc.store.PatternHasHits(5));
  EXPECT_EQ(doc.songVector[0], 0);
  EXPECT_EQ(doc.Title(3), "Untitled");
  EXPECT_EQ(doc.kit.Key(25), 0);
}

TEST_F(StartupKit, TheDefaultKitOfTheSettingsIsRead) {
  DrumKit rock;
  rock.SetName(0, "RockKick");
  rock.SetKey(0, 35);
  const std::string path = config.File("ROCK.KBR");
  ASSERT_TRUE(WriteKitFile(path, rock));
  WriteProfileString("Drum Kit", "Default", path, ProfilePath());
  WriteProfileString("Drum Kit", "Name", "ROCK.KBR", ProfilePath());
  Load();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(doc.KitName(), "ROCK.KBR");
  EXPECT_EQ(doc.kit.Name(0), "RockKick");
}

TEST_F(StartupKit, AMissingDefaultFallsBackToTheStandardKitWithMessage30) {
  WriteProfileString("Drum Kit", "Default", config.File("gone.kbr"), ProfilePath());
  WriteProfileString("Drum Kit", "Name", "gone.kbr", ProfilePath());
  Load();
  EXPECT_EQ(shown, std::vector<int>{30});
  EXPECT_EQ(doc.kit.Name(0), "Kick");
  // The name still comes from the settings, although the sounds are those of the standard kit.
  EXPECT_EQ(doc.KitName(), "gone.kbr");
}

TEST_F(StartupKit, NoKitFileAtAllShowsMessage12AndStillResets) {
  kvtest::TempDir emptyData;
  // The data folder is redirected for the whole process, so the old value is read first and put
  // back before the checks. Later tests need the standard kit from there.
  const std::string saved = DataDirectory();
  setenv("KVPRO_DATA_DIR", emptyData.path().c_str(), 1);
  Load();
  setenv("KVPRO_DATA_DIR", saved.c_str(), 1);
  EXPECT_EQ(shown, std::vector<int>{12});
  EXPECT_FALSE(doc.store.PatternHasHits(5));
  EXPECT_EQ(doc.Title(3), "Untitled");
}

}  // namespace
}  // namespace kv
