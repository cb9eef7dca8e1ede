/*
 * Checks how patterns move to another drum kit: a conversion maps each old line to a new one, then
 * the document takes over the destination kit. Most tests follow the dialog's order:
 * BeginConversion resets the state, LoadDestinationKit fills it, MapConversionLine changes single
 * lines, and ConfirmConversion or ApplyConversion rewrites the document. The later tests save and
 * load the conversion file, including a truncated one.
 */
#include "kit/kit_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// Names and keys both follow from the index, so a check can tell which entry it sees: entry 5 is
// "Dest5" with key 45.
DrumKit DestinationKit() {
  DrumKit kit;
  for (int i = 0; i < kKitEntries; ++i) {
    kit.SetName(i, "Dest" + std::to_string(i));
    kit.SetKey(i, static_cast<std::int16_t>(40 + i));
  }
  return kit;
}

// Every line of every pattern in use carries its own line number in its hits, so a moved line is
// recognised wherever it lands.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<Document>();
    ASSERT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
    doc->SetKitName("standard");
    RebuildKeyMap(*doc);
    doc->patternCount = 5;
    doc->nextPatternNumber = 6;
    // Six patterns are filled although patternCount is five; the sixth shows whether a conversion
    // reaches beyond the patterns in use.
    for (int p = 0; p < 6; ++p)
      for (int line = 0; line < kLines; ++line) {
        doc->store.Set(p, line, (p + line) % kMaxSteps, static_cast<std::uint8_t>(line + 1));
        doc->store.Set(p, line, 63, static_cast<std::uint8_t>(line + 1));
      }
    const auto bytes = DestinationKit().Encode();
    ASSERT_TRUE(WriteFileAtomically(dir.File("DEST.KBR"), bytes));
  }

  // What line `line` of pattern p held before the conversion.
  static std::uint8_t Before(int p, int line, int step) {
    // Repeats the formula of SetUp() instead of keeping a copy of the store, so the two must be
    // changed together.
    return step == 63 || step == (p + line) % kMaxSteps ? static_cast<std::uint8_t>(line + 1) : 0;
  }

  std::unique_ptr<Document> doc;
  ConversionState state;
  kvtest::TempDir dir;
};

TEST_F(ConversionTest, OkBeforeADestinationKitShowsMessage29AndChangesNothing) {
  BeginConversion(state);
  const auto kit = doc->kit.Encode();
  // The return value is the number of the message to show; 0 means that the conversion was done.
  EXPECT_EQ(ConfirmConversion(*doc, state), 29);
  EXPECT_EQ(doc->kit.Encode(), kit);
  EXPECT_EQ(doc->store.Get(0, 3, 3), 4);
  EXPECT_FALSE(doc->modified);
}

TEST_F(ConversionTest, NewThenOkKeepsThePatternsAndTakesTheWholeDestinationKit) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  EXPECT_TRUE(state.assigned);
  EXPECT_EQ(state.DestinationKitName(), "DEST.KBR");
  EXPECT_EQ(ConversionRowText(doc->kit, state, 2),
            "\t" + doc->kit.Name(2) + "\t" + std::to_string(doc->kit.Key(2)) + "\tDest2\t42");
  EXPECT_EQ(ConfirmConversion(*doc, state), 0);

  // No line was mapped by hand, so each still points to itself and the hits stay where they were.
  for (int p = 0; p < 5; ++p)
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) ASSERT_EQ(doc->store.Get(p, line, step), Before(p, line, step));
  // Runs over the kit's entries, not just its playable lines, so the spare last entry has to be
  // copied as well.
  for (int i = 0; i < kKitEntries; ++i) {
    EXPECT_EQ(doc->kit.Name(i), "Dest" + std::to_string(i));
    EXPECT_EQ(doc->kit.Key(i), 40 + i);
  }
  EXPECT_EQ(doc->KitName(), "DEST.KBR");
  // The key map was rebuilt from the new kit: 45 is 40 + 5, and 36, the old kick's key, lies below
  // the lowest new key, 40.
  EXPECT_EQ(doc->LineForKey(45), 5);
  EXPECT_EQ(doc->LineForKey(36), kNoLine);
  EXPECT_TRUE(doc->modified);
}

TEST_F(ConversionTest, TwoLinesMappedToOneLeaveTheHighestOfThemAndEmptyTheirOwnLines) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  ASSERT_TRUE(MapConversionLine(state, 2, 7));
  ASSERT_TRUE(MapConversionLine(state, 9, 7));
  ApplyConversion(*doc, state);
  for (int p = 0; p < 5; ++p)
    for (int step = 0; step < kMaxSteps; ++step) {
      ASSERT_EQ(doc->store.Get(p, 7, step), Before(p, 9, step)) << p << " " << step;
      ASSERT_EQ(doc->store.Get(p, 2, step), 0);
      ASSERT_EQ(doc->store.Get(p, 9, step), 0);
      ASSERT_EQ(doc->store.Get(p, 8, step), Before(p, 8, step));
    }
}

TEST_F(ConversionTest, OnlyThePatternsInUseAreConverted) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  // A swap shows that lines are read from the old contents: moving them one after another in place
  // would lose one of the two.
  ASSERT_TRUE(MapConversionLine(state, 0, 1));
  ASSERT_TRUE(MapConversionLine(state, 1, 0));
  ApplyConversion(*doc, state);
  EXPECT_EQ(doc->store.Get(4, 1, 63), 1);
  EXPECT_EQ(doc->store.Get(4, 0, 63), 2);
  EXPECT_EQ(doc->store.Get(5, 0, 63), 1);  // pattern 5 lies beyond the five in use
  EXPECT_EQ(doc->store.Get(5, 1, 63), 2);
}

TEST_F(ConversionTest, AMapValueThatIsNoLineDropsThatLine) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  // Written directly into the map, because MapConversionLine() refuses such values.
  state.map[4] = 300;  // only a damaged file holds such values
  state.map[5] = -1;
  EXPECT_EQ(ConversionRowText(doc->kit, state, 4), UnassignedConversionRowText(doc->kit, 4));
  ApplyConversion(*doc, state);
  for (int step = 0; step < kMaxSteps; ++step) {
    EXPECT_EQ(doc->store.Get(0, 4, step), 0);
    EXPECT_EQ(doc->store.Get(0, 5, step), 0);
  }
  EXPECT_EQ(doc->store.Get(0, 6, 63), 7);
}

TEST_F(ConversionTest, AToChoiceOutsideTheLinesChangesNothing) {
  const auto map = state.map;
  EXPECT_FALSE(MapConversionLine(state, -1, 3));
  EXPECT_FALSE(MapConversionLine(state, 3, -1));
  // Valid lines run from 0 to 24, so 25 is refused on both sides although the kit has an entry
  // with that index.
  EXPECT_FALSE(MapConversionLine(state, 25, 3));
  EXPECT_FALSE(MapConversionLine(state, 3, 25));
  EXPECT_EQ(state.map, map);
}

TEST_F(ConversionTest, SaveAsThenLoadRestoresDescriptionMapKitAndName) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  SetConversionDescription(state, "GM to TR-808, longer than twenty-eight");
  // The description is cut to 28 characters.
  EXPECT_EQ(state.Description(), "GM to TR-808, longer than tw");
  ASSERT_TRUE(MapConversionLine(state, 3, 11));
  const std::string path = dir.File("gm.cnv");
  ASSERT_TRUE(SaveConversionFile(state, path));
  const auto bytes = ReadFileBytes(path, 1000);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kConversionFileBytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data())), "GM to TR-808, longer than tw");
  // The map begins at byte 30 with two bytes per entry, so entry 3 sits at bytes 36 and 37. Its 26
  // entries end at 82, where the kit starts, and 26 kit entries of 12 bytes end at 394, where the
  // kit's name starts.
  EXPECT_EQ((*bytes)[30 + 2 * 3], 11);  // map entry 3, little-endian
  EXPECT_EQ((*bytes)[30 + 2 * 3 + 1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*bytes)[82])), "Dest0");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*bytes)[394])), "DEST.KBR");

  ConversionState later;
  // Clears the assigned flag first, so the check below proves that loading the file sets it.
  BeginConversion(later);
  ASSERT_EQ(LoadConversionFile(later, path), kConversionFileBytes);
  EXPECT_TRUE(later.assigned);
  EXPECT_EQ(later.Description(), "GM to TR-808, longer than tw");
  EXPECT_EQ(later.map, state.map);
  EXPECT_EQ(later.destinationKit.Encode(), state.destinationKit.Encode());
  EXPECT_EQ(later.DestinationKitName(), "DEST.KBR");
  EXPECT_EQ(ConversionRowText(doc->kit, later, 3).substr(ConversionRowText(doc->kit, later, 3).rfind("Dest")),
            "Dest11\t51");
}

TEST_F(ConversionTest, AShortConversionFileKeepsTheBytesItDoesNotReach) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  ConversionState other;
  SetConversionDescription(other, "other");
  // The reversed numbers differ from the identity map in the entries checked below, so it is
  // visible how far the file was read.
  for (int i = 0; i < kKitEntries; ++i) other.map[i] = static_cast<std::int16_t>(24 - (i % 25));
  const auto image = EncodeConversionFile(other);
  const std::string path = dir.File("short.cnv");
  // 40 bytes cover the 30 of the description and 10 of the map, which is five entries: 0 to 4
  // become 24 to 20, and from 5 on the old values stay.
  ASSERT_TRUE(WriteFileAtomically(path, std::vector<std::uint8_t>(image.begin(), image.begin() + 40)));
  ASSERT_EQ(LoadConversionFile(state, path), 40u);
  EXPECT_EQ(state.Description(), "other");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state.map[i], 24 - i) << i;
  for (int i = 5; i < kKitEntries; ++i) EXPECT_EQ(state.map[i], i) << i;
  EXPECT_EQ(state.destinationKit.Name(0), "Dest0");
  EXPECT_EQ(state.DestinationKitName(), "DEST.KBR");
}

TEST_F(ConversionTest, FilesThatCannotBeOpenedChangeNothing) {
  BeginConversion(state);
  SetConversionDescription(state, "kept");
  EXPECT_FALSE(LoadDestinationKit(state, dir.File("missing.kbr")));
  EXPECT_FALSE(LoadConversionFile(state, dir.File("missing.cnv")));
  EXPECT_FALSE(state.assigned);
  EXPECT_EQ(state.Description(), "kept");
  // Saving does not create missing folders; it reports failure.
  EXPECT_FALSE(SaveConversionFile(state, dir.File("no/such/folder/x.cnv")));
}

TEST_F(ConversionTest, OpeningTheDialogAgainForgetsTheMapButKeepsTheDestinationKit) {
  BeginConversion(state);
  ASSERT_TRUE(LoadDestinationKit(state, dir.File("DEST.KBR")));
  SetConversionDescription(state, "kept");
  ASSERT_TRUE(MapConversionLine(state, 1, 2));
  BeginConversion(state);
  // Starting again resets the assigned flag and the map, so a kit has to be chosen anew before OK
  // works, even though the earlier one is still held.
  EXPECT_FALSE(state.assigned);
  EXPECT_EQ(state.map[1], 1);
  EXPECT_EQ(state.Description(), "kept");
  EXPECT_EQ(state.destinationKit.Name(3), "Dest3");
  EXPECT_EQ(UnassignedConversionRowText(doc->kit, 0), "\tKick\t36\t<None>\t0");
}

}  // namespace
}  // namespace kv
