/*
 * Pins the project file format byte by byte and checks how damaged or unreadable files are
 * handled. Sample documents are encoded in memory, compared with files put together by hand, and
 * decoded into a second document that already has other content, so leftovers would show. A file
 * is a fixed header followed by four-byte records of pattern, line, step and loudness, with a
 * title behind a record that starts a new pattern. Later tests go through the disk, where the file
 * name, the size and failed writes matter as well.
 */
#include "document/project_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kit/kit_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The kit check is an EXPECT because an ASSERT can only be used in a function that returns void.
std::unique_ptr<Document> StandardDocument() {
  auto doc = std::make_unique<Document>();
  EXPECT_TRUE(ReadKitFile(StandardKitPath(), doc->kit));
  doc->SetKitName("standard");
  RebuildKeyMap(*doc);
  doc->patternCount = 1;
  doc->nextPatternNumber = 2;
  return doc;
}

// Three patterns: 0 and 2 with hits (step 63 among them), 1 empty but titled, so the file shows the
// quirks that matter: no records and no title for the middle pattern.
std::unique_ptr<Document> SampleDocument() {
  auto doc = StandardDocument();
  doc->SetKitName("ROCK.KBR");
  doc->tempo = 133;
  doc->divisionsPerBeat = 16;
  doc->beatsPerMeasure = 3;
  doc->songVector[0] = 1;
  doc->songVector[1] = 3;
  doc->songVector[2] = 1;
  // Entry 25 is in the kit table but has no line in the store, whose lines end at 24. The negative
  // key shows that the sign survives the file.
  doc->kit.SetName(25, "Spare");
  doc->kit.SetKey(25, -300);
  doc->store.Set(0, 0, 0, 127);
  doc->store.Set(0, 0, 8, 60);
  doc->store.Set(0, 5, 3, 30);
  doc->store.Set(2, 24, 63, 127);
  doc->store.Set(2, 1, 0, 90);
  doc->SetTitle(0, "Intro");
  doc->SetTitle(1, "Lost middle");
  doc->SetTitle(2, "Fill with a long nam");  // 20 characters: 19 are kept
  doc->patternCount = 3;
  doc->nextPatternNumber = 4;
  return doc;
}

// Gives the two bytes of a word as the file stores them, low byte first: 133 becomes 0x85, 0x00.
// The cast to unsigned comes first so that the shift of a negative value brings in zeros.
Bytes WordBytes(std::int16_t v) {
  const auto w = static_cast<std::uint16_t>(v);
  return {static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
}

// Encodes the document and cuts off the records, so that a test can append its own behind a valid
// header.
Bytes HeaderOf(const Document& doc) {
  Bytes b = EncodeProjectFile(doc);
  b.resize(kProjectHeaderBytes);
  return b;
}

// Pads with zeros to the full title field. Text longer than the field is cut and then has no
// terminator.
Bytes TitleBytes(std::string_view text) {
  Bytes t(kTitleBytes, 0);
  std::memcpy(t.data(), text.data(), std::min(text.size(), t.size()));
  return t;
}

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Everything a read can change, and the link to the file, compared as a whole.
struct Snapshot {
  Bytes file;
  std::array<std::array<char, kTitleBytes>, kMaxPatterns> titles;
  Bytes store;
  decltype(Document::keyMap) keyMap;
  int patternCount, nextPatternNumber;
  bool modified;
  std::string fileName, filePath;

  // The encoded file covers the kit, its name, the song and the timing. It leaves out patterns
  // without hits and their titles, so titles and store are copied separately, or a change there
  // would go unnoticed.
  explicit Snapshot(const Document& d)
      : titles(d.patternNames),
        keyMap(d.keyMap),
        patternCount(d.patternCount),
        nextPatternNumber(d.nextPatternNumber),
        modified(d.modified),
        fileName(d.currentFileName),
        filePath(d.currentFilePath) {
    file = EncodeProjectFile(d);
    for (std::size_t i = 0; i < kStoreBytes; ++i) store.push_back(d.store.ByteAt(i));
  }
  bool operator==(const Snapshot&) const = default;
};

TEST(ProjectFileLayout, HeaderFieldsSitAtTheirOffsets) {
  const auto doc = SampleDocument();
  const Bytes b = EncodeProjectFile(*doc);
  ASSERT_GE(b.size(), kProjectHeaderBytes);
  EXPECT_EQ(b[0], 'K');
  EXPECT_EQ(b[1], 'V');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2])), "ROCK.KBR");
  // The offsets add up: 2 bytes of signature and 16 of kit name lead to 18, the tempo to 20, 26
  // kit entries of 12 bytes to 332, 300 song bytes to 632, and two words to the header's end at
  // 636.
  EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 20), WordBytes(133));
  const auto kit = doc->kit.Encode();
  EXPECT_TRUE(std::equal(kit.begin(), kit.end(), b.begin() + 20));
  EXPECT_EQ(b[332], 1);
  EXPECT_EQ(b[333], 3);
  EXPECT_EQ(b[334], 1);
  EXPECT_EQ(b[335], 0);
  EXPECT_EQ(Bytes(b.begin() + 632, b.begin() + 634), WordBytes(16));
  EXPECT_EQ(Bytes(b.begin() + 634, b.begin() + 636), WordBytes(3));
}

TEST(ProjectFileLayout, RecordsGoPatternByPatternWithTheTitleAfterEachFirstRecord) {
  const auto doc = SampleDocument();
  const Bytes b = EncodeProjectFile(*doc);
  Bytes expected = HeaderOf(*doc);
  Append(expected, {0, 0, 0, 127});
  Append(expected, TitleBytes("Intro"));
  Append(expected, {0, 0, 8, 60});
  Append(expected, {0, 5, 3, 30});
  // Pattern 1 has no hits: neither records nor its title are stored.
  Append(expected, {2, 1, 0, 90});
  Append(expected, TitleBytes("Fill with a long na"));
  Append(expected, {2, 24, 63, 127});
  EXPECT_EQ(b, expected);
}

TEST(ProjectFileLayout, ADocumentWithoutHitsIsTheHeaderAlone) {
  const auto doc = StandardDocument();
  EXPECT_EQ(EncodeProjectFile(*doc).size(), kProjectHeaderBytes);
}

TEST(ProjectFileRoundTrip, ADocumentComesBackAsItWasSaved) {
  const auto saved = SampleDocument();
  const Bytes file = EncodeProjectFile(*saved);

  // The reader had a larger document open: its patterns must not survive.
  auto doc = StandardDocument();
  // These hits and titles reach beyond the three patterns of the file, so a reader that only
  // overwrote what the file holds would leave some behind.
  for (int p = 0; p < 6; ++p) {
    doc->store.Set(p, 3, 63, 90);
    doc->SetTitle(p, "Old");
  }
  doc->patternCount = 6;
  doc->nextPatternNumber = 7;
  const ProjectReadResult r = ReadProjectBytes(file, *doc);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.message, 0);
  EXPECT_EQ(r.highestPattern, 2);
  EXPECT_TRUE(r.headerComplete);
  EXPECT_EQ(r.skippedRecords, 0);
  EXPECT_EQ(r.droppedBytes, 0u);

  EXPECT_EQ(doc->KitName(), "ROCK.KBR");
  EXPECT_EQ(doc->tempo, 133);
  EXPECT_EQ(doc->divisionsPerBeat, 16);
  EXPECT_EQ(doc->beatsPerMeasure, 3);
  EXPECT_EQ(doc->kit.Encode(), saved->kit.Encode());
  EXPECT_EQ(doc->songVector, saved->songVector);
  // An ASSERT stops at the first difference, so a misplaced pattern does not print thousands of
  // failures.
  for (std::size_t i = 0; i < kStoreBytes; ++i) ASSERT_EQ(doc->store.ByteAt(i), saved->store.ByteAt(i)) << i;
  EXPECT_EQ(doc->Title(0), "Intro");
  EXPECT_EQ(doc->Title(1), "Untitled");  // the empty middle pattern's title is not in the file
  EXPECT_EQ(doc->Title(2), "Fill with a long na");
  for (int p = 3; p < kMaxPatterns; ++p) EXPECT_EQ(doc->Title(p), "Untitled") << p;
  EXPECT_EQ(doc->LineForKey(doc->kit.Key(2)), 2);  // the key map follows the new kit

  // Written again it is the same file, byte for byte.
  doc->patternCount = r.highestPattern + 1;
  EXPECT_EQ(EncodeProjectFile(*doc), file);
}

TEST(ProjectFileRoundTrip, AnEmptyLastPatternIsNotStoredSoTheDocumentComesBackShorter) {
  auto saved = SampleDocument();
  saved->store.Set(3, 0, 0, 0);
  saved->patternCount = 5;  // patterns 3 and 4 are in use but empty
  auto doc = StandardDocument();
  const ProjectReadResult r = ReadProjectBytes(EncodeProjectFile(*saved), *doc);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.highestPattern, 2);
}

TEST(ProjectFileRoundTrip, AFileWithoutRecordsGivesOneEmptyPattern) {
  const auto saved = StandardDocument();
  auto doc = SampleDocument();
  const ProjectReadResult r = ReadProjectBytes(EncodeProjectFile(*saved), *doc);
  ASSERT_TRUE(r.ok);
  // The result is 0 here as well as for a file whose hits are all in pattern 0, so a document has
  // at least one pattern after a read.
  EXPECT_EQ(r.highestPattern, 0);
  for (int p = 0; p < 3; ++p) EXPECT_FALSE(doc->store.PatternHasHits(p)) << p;
  EXPECT_EQ(doc->Title(0), "Untitled");
}

TEST(ProjectFileRoundTrip, TextFieldsKeepTheBytesAfterTheirTerminator) {
  auto saved = SampleDocument();
  saved->patternNames[0][15] = 'z';  // after "Intro\0": held in memory, so written and read back
  saved->kitName[12] = 'q';
  const Bytes file = EncodeProjectFile(*saved);
  auto doc = StandardDocument();
  ASSERT_TRUE(ReadProjectBytes(file, *doc).ok);
  EXPECT_EQ(doc->Title(0), "Intro");
  EXPECT_EQ(doc->KitName(), "ROCK.KBR");
  doc->patternCount = 3;
  EXPECT_EQ(EncodeProjectFile(*doc), file);
}

TEST(ProjectFileRead, TextWithoutTerminatorIsCutToOneCharacterLessThanItsField) {
  const auto base = StandardDocument();
  Bytes file = HeaderOf(*base);
  // Fills the 16 bytes of the kit name without leaving a zero, as the 20 bytes of the title below.
  // The last byte of either field gives way to a terminator, which leaves 15 and 19 characters.
  std::memset(&file[2], 'K', kKitNameBytes);
  Append(file, {0, 0, 0, 100});
  Append(file, Bytes(kTitleBytes, 'T'));
  auto doc = StandardDocument();
  ASSERT_TRUE(ReadProjectBytes(file, *doc).ok);
  EXPECT_EQ(doc->KitName(), std::string(15, 'K'));
  EXPECT_EQ(doc->Title(0), std::string(19, 'T'));
}

TEST(ProjectFileRead, RecordsWithoutAPlaceInTheStoreAreSkippedAndTheReadingStaysInStep) {
  const auto base = StandardDocument();
  // A title follows a record whose pattern differs from that of the record before it, even if that
  // one was skipped. The reader therefore has to step over the 20 title bytes behind patterns 150
  // and 5, or it would take text for records. The two skipped records of pattern 0 repeat the
  // previous number and have no title.
  Bytes file = HeaderOf(*base);
  Append(file, {0, 0, 0, 100});
  Append(file, TitleBytes("A"));
  Append(file, {0, 25, 0, 90});   // line out of range
  Append(file, {0, 0, 64, 90});   // step out of range
  Append(file, {150, 0, 0, 90});  // pattern out of range: its title still follows and is consumed
  Append(file, TitleBytes("never stored"));
  Append(file, {5, 30, 0, 90});  // the only record of pattern 5 is out of range
  Append(file, TitleBytes("Ghost"));
  Append(file, {1, 1, 1, 60});
  Append(file, TitleBytes("B"));
  Append(file, {1, 2, 2, 200});  // no MIDI velocity: kept as the loudest hit
  Append(file, {0, 3, 3, 30});   // pattern 0 again after another: a title follows again
  Append(file, TitleBytes("A again"));

  auto doc = StandardDocument();
  const ProjectReadResult r = ReadProjectBytes(file, *doc);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.skippedRecords, 4);
  EXPECT_EQ(r.droppedBytes, 0u);
  // Pattern 5 does not count, since its one record was skipped.
  EXPECT_EQ(r.highestPattern, 1);
  EXPECT_EQ(doc->store.Get(0, 0, 0), 100);
  EXPECT_EQ(doc->store.Get(0, 3, 3), 30);
  EXPECT_EQ(doc->store.Get(1, 1, 1), 60);
  EXPECT_EQ(doc->store.Get(1, 2, 2), 127);
  EXPECT_EQ(doc->Title(0), "A again");
  EXPECT_EQ(doc->Title(1), "B");
  EXPECT_EQ(doc->Title(5), "Untitled");
  int hits = 0;
  for (std::size_t i = 0; i < kStoreBytes; ++i) hits += doc->store.ByteAt(i) != 0;
  // Eight records less the four skipped ones, which also shows that none of those landed on
  // another cell.
  EXPECT_EQ(hits, 4);

  // The record list follows the same rules: skipped records are left out, the loudness is limited
  // to 127, and the order is that of the file, so pattern 0 comes back at the end.
  const auto records = ReadProjectRecords(file);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].pattern, 0);
  EXPECT_EQ(records[1].pattern, 1);
  EXPECT_EQ(records[2].loudness, 127);
  EXPECT_EQ(records[3].line, 3);
}

// Every cut of a file is read as far as it goes: header bytes it does not reach keep their values,
// and exactly the records whose bytes (and title) are complete are stored.
TEST(ProjectFileRead, AFileCutAtAnyLengthIsReadAsFarAsItGoes) {
  const auto saved = SampleDocument();
  const Bytes full = EncodeProjectFile(*saved);
  // End offsets of the record units in `full` (a record, plus its title when one follows).
  const std::vector<std::size_t> unitEnds = {660, 664, 668, 692, 696};

  // The ends follow from the header's 636 bytes: 24 for a record with a title gives 660, two plain
  // records give 664 and 668, the first record of pattern 2 with its title 692, and the last one
  // 696.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    // An exact-size heap copy, so a read past the end is a read past an allocation.
    auto cut = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
    std::copy_n(full.begin(), n, cut.get());
    auto doc = StandardDocument();
    // Both bytes differ from those of the saved tempo, 133 or 0x0085, so a half-read field can be
    // told apart: at length 19 it is 0x0385.
    doc->tempo = 0x0301;
    doc->beatsPerMeasure = 4;
    doc->songVector[0] = 9;
    const ProjectReadResult r = ReadProjectBytes({cut.get(), n}, *doc);
    // Without both signature bytes the data is refused, and nothing may change.
    if (n < 2) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, 18);
      EXPECT_EQ(doc->tempo, 0x0301);
      continue;
    }
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.headerComplete, n >= kProjectHeaderBytes);
    // A field cut in two takes the bytes that are there: here the low byte of the tempo.
    EXPECT_EQ(doc->tempo, n >= 20 ? 133 : n == 19 ? 0x0300 | 133 : 0x0301);
    // The first song entry is byte 332, so 333 bytes are needed to reach it.
    EXPECT_EQ(doc->songVector[0], n > 332 ? 1 : 9);
    // The field starts at 634. Its low byte is enough, because the high byte is zero for 3 and for
    // 4.
    EXPECT_EQ(doc->beatsPerMeasure, n >= 635 ? 3 : 4);
    int complete = 0;
    for (const std::size_t end : unitEnds) complete += end <= n;
    int hits = 0;
    for (std::size_t i = 0; i < kStoreBytes; ++i) hits += doc->store.ByteAt(i) != 0;
    EXPECT_EQ(hits, complete);
    // At length 640 the first record is whole but its title is missing, so its four bytes count as
    // dropped and the hit is not stored. A cut inside the header drops nothing, since the bytes
    // that are there are used.
    const bool onBoundary =
        n <= kProjectHeaderBytes || std::find(unitEnds.begin(), unitEnds.end(), n) != unitEnds.end();
    EXPECT_EQ(r.droppedBytes == 0, onBoundary);
    // The fourth unit is the first record of pattern 2 and brings its title along, so both appear
    // at length 692.
    EXPECT_EQ(r.highestPattern, complete >= 4 ? 2 : 0);
    EXPECT_EQ(doc->Title(2), complete >= 4 ? "Fill with a long na" : "Untitled");
  }
}

TEST(ProjectFileRead, AWrongSignatureLeavesTheDocumentUntouched) {
  auto doc = SampleDocument();
  doc->modified = true;
  doc->currentFileName = "open.kvp";
  doc->currentFilePath = "/somewhere/open.kvp";
  const Snapshot before(*doc);
  for (const Bytes& file : {Bytes{}, Bytes{'K'}, Bytes{'K', 'X'}, Bytes{'k', 'v', 0, 0}, Bytes{'V', 'K'}}) {
    Bytes withBody = file;
    // The body is longer than a header, so a reader that took over fields before it checked the
    // signature would change the document. The two shortest cases stay as they are, to test data
    // that ends within the signature.
    if (file.size() >= 2) Append(withBody, Bytes(700, 1));
    const ProjectReadResult r = ReadProjectBytes(withBody, *doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, 18);
    EXPECT_TRUE(Snapshot(*doc) == before);
  }
}

TEST(ProjectFileRead, FilesThatCannotBeReadLeaveTheDocumentUntouchedWithTheirMessage) {
  kvtest::TempDir dir;
  const auto good = SampleDocument();
  // The writer accepts any ending, so this is a valid project that Open refuses for its name
  // alone.
  ASSERT_TRUE(WriteProjectFile(dir.File("good.txt"), *good));
  std::filesystem::create_directory(dir.File("folder.kvp"));
  {
    std::ofstream huge(dir.File("huge.kvp"), std::ios::binary);
    huge << "KV";
    // Writing one byte at this position makes the file one byte larger than the limit. It begins
    // with a right signature, so its size is what leads to message 18. The stream closes at the
    // end of the block, before the file is read.
    huge.seekp(static_cast<std::streamoff>(kMaxProjectFileBytes));
    huge.put('\0');
  }
  struct Case {
    std::string name;
    int message;
  };
  const Case cases[] = {
      {"good.txt", 16},
      {"missing.kvp", 1},
      {"folder.kvp", 1},
      {"huge.kvp", 18},
  };
  auto doc = StandardDocument();
  doc->store.Set(0, 1, 1, 30);
  const Snapshot before(*doc);
  for (const auto& c : cases) {
    const ProjectReadResult r = ReadProjectFile(dir.File(c.name), *doc);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_TRUE(Snapshot(*doc) == before) << c.name;
  }
}

TEST(ProjectFileName, TheExtensionCheckOfOpen) {
  struct Case {
    const char* path;
    bool ok;
  };
  // The ending is what follows the last dot of the file name, in upper or lower case. A dot in a
  // folder name does not count, as in /a/b.kvp/song.
  const Case cases[] = {
      {"song.kvp", true},     {"SONG.KVP", true},       {"Song.KvP", true},      {"/a/b.c/song.kvp", true},
      {"song.old.kvp", true}, {"song.kv", false},       {"song.kvpx", false},    {"song", false},
      {"song.", false},       {"/a/b.kvp/song", false}, {"song.kvp.bak", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasProjectExtension(c.path), c.ok) << c.path;
}

TEST(ProjectFileWrite, AFailedSaveLeavesTheOldFileWhole) {
  kvtest::TempDir dir;
  const std::string path = dir.File("song.kvp");
  const auto first = SampleDocument();
  ASSERT_TRUE(WriteProjectFile(path, *first));
  auto second = SampleDocument();
  second->store.Set(7, 7, 7, 7);
  second->patternCount = 8;
  // The write breaks off after 100 bytes, in the middle of the header. The limit is lifted right
  // after the call, because it would otherwise apply to the later writes too.
  SetWriteFailureAfterBytesForTesting(100);
  const bool written = WriteProjectFile(path, *second);
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), EncodeProjectFile(*first));
  // The folder holds one entry, the old song.kvp.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  EXPECT_FALSE(WriteProjectFile(dir.File("no/such/folder/song.kvp"), *first));
}

}  // namespace
}  // namespace kv
