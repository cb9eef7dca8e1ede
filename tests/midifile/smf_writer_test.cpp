/*
 * Checks the bytes written for MIDI files, from single numbers up to files on disk. One way to a
 * file is Format0Stream, which starts from a fixed template and takes raw event bytes until
 * Finish. The other goes from SmfCreate through SmfBeginTrack and the event writers to SmfEndTrack
 * and SmfClose. Both collect an image in memory, and the tests look at a track's length only once
 * Finish or SmfEndTrack has run. Expected bytes are spelled out or built with the kvtest helpers,
 * so no reader is involved.
 */
#include "midifile/smf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using kvtest::Bytes;

struct VarLenCase {
  std::uint32_t value;
  Bytes bytes;
};

class VarLenTest : public ::testing::TestWithParam<VarLenCase> {};

// One form appends to a vector, one writes into a block at pos and moves pos on, and one fills a
// buffer from its start. Each returns the number of bytes written.
TEST_P(VarLenTest, AllThreeFormsWriteTheSameBytes) {
  const auto& c = GetParam();

  // The byte already there makes the number start at index 1, so a form that overwrote the vector
  // would fail.
  Bytes image = {0xAA};
  EXPECT_EQ(WriteVarLen(image, c.value), static_cast<int>(c.bytes.size()));
  EXPECT_EQ(Bytes(image.begin() + 1, image.end()), c.bytes);

  // Starting at 1 leaves five free bytes, enough for the longest number, which takes four.
  std::array<std::uint8_t, 6> block{};
  std::size_t pos = 1;
  EXPECT_EQ(WriteVarLen(block, pos, c.value), static_cast<int>(c.bytes.size()));
  EXPECT_EQ(pos, 1 + c.bytes.size());
  EXPECT_EQ(Bytes(block.begin() + 1, block.begin() + static_cast<std::ptrdiff_t>(pos)), c.bytes);

  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(WriteVarLen(c.value, buffer), static_cast<int>(c.bytes.size()));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.bytes.size())), c.bytes);
}

// Each byte carries seven bits, and all but the last have the top bit set: 128 is 1 and 0, written
// 0x81 0x00. The pairs 127 and 128, 16383 and 16384, 0x1FFFFF and 0x200000 lie on both sides of a
// change in length.
INSTANTIATE_TEST_SUITE_P(Values, VarLenTest,
                         ::testing::Values(VarLenCase{0, {0x00}}, VarLenCase{127, {0x7F}},
                                           VarLenCase{128, {0x81, 0x00}}, VarLenCase{30, {0x1E}},
                                           VarLenCase{16383, {0xFF, 0x7F}}, VarLenCase{16384, {0x81, 0x80, 0x00}},
                                           VarLenCase{0x1FFFFF, {0xFF, 0xFF, 0x7F}},
                                           VarLenCase{0x200000, {0x81, 0x80, 0x80, 0x00}},
                                           VarLenCase{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
                                           // Beyond 4 bytes the largest number is written, never a 5th byte.
                                           VarLenCase{0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}));

TEST(VarLenBlock, RefusesWhatDoesNotFitAndWritesNothing) {
  std::array<std::uint8_t, 3> block{0x11, 0x22, 0x33};
  // One byte is free, while 128 needs two. The answer 0 can only mean refusal, because even the
  // number 0 takes a byte.
  std::size_t pos = 2;
  EXPECT_EQ(WriteVarLen(block, pos, 128), 0);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(block[2], 0x33);
  EXPECT_EQ(WriteVarLen(block, pos, 5), 1);
  EXPECT_EQ(block[2], 0x05);
  EXPECT_EQ(WriteVarLen(block, pos, 0), 0);  // full
}

// The value is 60000000 divided by the tempo, with the fraction dropped: 100 gives 600000, which
// is 0x0927C0.
TEST(TempoBytes, MicrosecondsPerBeatMostSignificantFirst) {
  EXPECT_EQ(TempoBytes(100), (std::array<std::uint8_t, 3>{0x09, 0x27, 0xC0}));
  EXPECT_EQ(TempoBytes(120), (std::array<std::uint8_t, 3>{0x07, 0xA1, 0x20}));
  EXPECT_EQ(TempoBytes(350), (std::array<std::uint8_t, 3>{0x02, 0x9D, 0xA4}));  // 171428
  // A damaged tempo never divides by zero and still fits the 3 bytes.
  EXPECT_EQ(TempoBytes(0), TempoBytes(8));
  // Tempos are held between 8 and 350. At 8 the value is 7500000, well within 24 bits.
  EXPECT_EQ(TempoBytes(1000), TempoBytes(350));
}

TEST(Format0Header, IsTheFixedTemplateWithDivisionAndNumerator) {
  // The 34 bytes stop after the tempo event's length byte, so the three tempo bytes must follow
  // directly. The track length in bytes 18 to 21 is still zero here.
  const Bytes expected = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,   0,    1,
                          0x00, 0x78, 'M',  'T',  'r',  'k',  0,    0,    0,    0,   0x00, 0xFF,
                          0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03};
  const auto header = Format0Header(120, 4);
  EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
  const auto other = Format0Header(768, 3);
  // 768 is 0x0300, so the division's high byte comes first; byte 26 is the numerator.
  EXPECT_EQ(other[12], 0x03);
  EXPECT_EQ(other[13], 0x00);
  EXPECT_EQ(other[26], 0x03);
}

TEST(Format0Stream, WithoutEventsIsTheFixedStartAndTheEndOfTrack) {
  Format0Stream stream(120, 4, 100);
  const Bytes image = stream.Finish();
  ASSERT_EQ(image.size(), kFormat0FixedStartBytes + 4);
  const auto header = Format0Header(120, 4);
  Bytes expected(header.begin(), header.end());
  // The 28 bytes are the 12 of the template after the track's length, 3 of tempo and 13 of the
  // track name event. The end of track adds 4.
  expected[21] = 32;  // 28 + 4
  const Bytes rest = {0x09, 0x27, 0xC0, 0x00, 0xFF, 0x03, 0x09, 'K',  'e',  'l',
                      'v',  'o',  'r',  'a',  'm',  'a',  0x00, 0xFF, 0x2F, 0x00};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(image, expected);
}

TEST(Format0Stream, TrackLengthCountsEveryEventByte) {
  Format0Stream stream(120, 4, 120);
  // 200 becomes 0x81 0x48, so with the three bytes of the note the event takes 5.
  stream.WriteDelta(200);  // 2 bytes
  stream.WriteByte(0x99);
  stream.WriteByte(0x24);
  stream.WriteByte(0x64);
  const Bytes image = stream.Finish();
  EXPECT_EQ(image.size(), kFormat0FixedStartBytes + 5 + 4);
  EXPECT_EQ(kvtest::Be32(28 + 5 + 4), Bytes(image.begin() + 18, image.begin() + 22));
  EXPECT_EQ(Bytes(image.begin() + 34, image.begin() + 37), (Bytes{0x07, 0xA1, 0x20}));
}

TEST(SmfCreate, WritesTheHeaderChunkAtOnce) {
  // The header says 3 tracks before one exists: the count is the caller's promise, and 480 is
  // stored as 0x01 0xE0.
  auto file = SmfCreate("", 1, 3, 480);
  EXPECT_EQ(file->image, (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0}));
}

TEST(SmfEndTrack, FillsInTheLengthOfWhatWasWritten) {
  auto file = SmfCreate("", 1, 1, 96);
  SmfTrack track = SmfBeginTrack(*file);
  const std::uint8_t name[] = {'A', 'b'};
  SmfWriteMeta(track, 0x03, 0, name);
  // The caller writes the end of track itself; SmfEndTrack adds no event.
  SmfWriteMeta(track, 0x2F, 0, {});
  SmfEndTrack(track);
  // Ending the track cuts its tie to the file, so a new SmfBeginTrack is needed before more is
  // written.
  EXPECT_EQ(track.file, nullptr);
  const Bytes expected = kvtest::Cat(
      {kvtest::Header(1, 1, 96), kvtest::Chunk("MTrk", {0x00, 0xFF, 0x03, 0x02, 'A', 'b', 0x00, 0xFF, 0x2F, 0x00})});
  EXPECT_EQ(file->image, expected);
}

// One track's events through SmfWriteEvent and SmfWriteMeta, and the event bytes they give.
struct RunningStatusCase {
  // Used as the test's name suffix, so it must be unique and without spaces or punctuation.
  const char* name;
  std::vector<Bytes> events;  // a leading 0xFF marks a meta event: FF type data...
  Bytes written;              // the track's bytes, delta 0 before each event
};

class RunningStatusTest : public ::testing::TestWithParam<RunningStatusCase> {};

TEST_P(RunningStatusTest, TrackBytes) {
  auto file = SmfCreate("", 1, 1, 120);
  SmfTrack track = SmfBeginTrack(*file);
  for (const auto& e : GetParam().events) {
    // Skips 0xFF and the type, because SmfWriteMeta writes these and the length itself. Each event
    // in the table needs at least one byte for this check.
    if (e[0] == 0xFF)
      SmfWriteMeta(track, e[1], 0, std::span<const std::uint8_t>(e).subspan(2));
    else
      SmfWriteEvent(track, 0, e);
  }
  SmfEndTrack(track);
  const Bytes image = file->image;
  // The events start at byte 22, after 14 bytes of header chunk and 8 of track chunk header.
  EXPECT_EQ(Bytes(image.begin() + 22, image.end()), GetParam().written);
  EXPECT_EQ(kvtest::Be32(static_cast<std::uint32_t>(GetParam().written.size())),
            Bytes(image.begin() + 18, image.begin() + 22));
}

// A status equal to the running one is left out, and data without a status follows the running
// one. As a track's first event, such data gets 0x90 put before it. After 0xC9 has taken over,
// 0x99 has to be written again, but a meta event between two 0x99 notes changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningStatusTest,
    ::testing::Values(RunningStatusCase{"FirstEventKeepsItsStatus", {{0x99, 0x24, 0x64}}, {0x00, 0x99, 0x24, 0x64}},
                      RunningStatusCase{"SameStatusIsLeftOut",
                                        {{0x99, 0x24, 0x64}, {0x99, 0x26, 0x50}},
                                        {0x00, 0x99, 0x24, 0x64, 0x00, 0x26, 0x50}},
                      RunningStatusCase{"NoteEndIsKeyAndZero",
                                        {{0x99, 0x24, 0x64}, {0x24, 0x00}},
                                        {0x00, 0x99, 0x24, 0x64, 0x00, 0x24, 0x00}},
                      RunningStatusCase{"DataFirstGetsTheStartingStatus",
                                        {{0x24, 0x64}, {0x99, 0x24, 0x00}},
                                        {0x00, 0x90, 0x24, 0x64, 0x00, 0x99, 0x24, 0x00}},
                      RunningStatusCase{"OtherStatusIsWrittenAndRuns",
                                        {{0x99, 0x24, 0x64}, {0xC9, 0x05}, {0xC9, 0x06}, {0x99, 0x24, 0x00}},
                                        {0x00, 0x99, 0x24, 0x64, 0x00, 0xC9, 0x05, 0x00, 0x06, 0x00, 0x99, 0x24, 0x00}},
                      RunningStatusCase{"MetaDoesNotTouchRunningStatus",
                                        {{0x99, 0x24, 0x64}, {0xFF, 0x01, 'x'}, {0x99, 0x24, 0x00}},
                                        {0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x24, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmfClose, SavesTheImageWhole) {
  kvtest::TempDir dir;
  const std::string path = dir.File("out.mid");
  auto file = SmfCreate(path, 1, 0, 96);
  // Copied before the close, because SmfClose takes the file over.
  const Bytes image = file->image;
  EXPECT_TRUE(SmfClose(std::move(file)));
  EXPECT_EQ(ReadFileBytes(path, 1000), image);
}

TEST(SmfClose, AnswersFalseWhenTheFileCannotBeWrittenAndLeavesTheOldOne) {
  kvtest::TempDir dir;
  // A missing folder is a failure; it is not created.
  EXPECT_FALSE(SmfClose(SmfCreate(dir.File("no/such/folder/out.mid"), 1, 0, 96)));

  const std::string path = dir.File("old.mid");
  ASSERT_TRUE(WriteFileAtomically(path, Bytes{1, 2, 3}));
  // The image is 14 bytes, so the write breaks off partway. The setting outlives the call and
  // would make later writes fail too, so it is cleared before anything else happens.
  SetWriteFailureAfterBytesForTesting(5);
  EXPECT_FALSE(SmfClose(SmfCreate(path, 1, 0, 96)));
  SetWriteFailureAfterBytesForTesting(std::nullopt);
  EXPECT_EQ(ReadFileBytes(path, 100), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace kv
