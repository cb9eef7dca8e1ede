/*
 * Checks the reader on small files built in memory, then runs a table of damaged ones through both
 * the reader and the import. Tests open their bytes with Open and gather a whole track with
 * ReadAll, or step through SmfOpenTrack and SmfReadEvent when the state between two reads matters.
 * The SmfFile has to outlive the tracks and events taken from it, since meta and system exclusive
 * data point into its image. Tests share no changing state, so they can run in any order.
 */
#include "midifile/smf_reader.h"

#include <gtest/gtest.h>

#include "midifile/midi_import.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using kvtest::Bytes;
using kvtest::Cat;
using kvtest::kEndOfTrack;

// Uses EXPECT because ASSERT needs a function that returns void. After a refusal the test has
// already failed, but the caller still gets a null pointer.
std::unique_ptr<SmfFile> Open(const Bytes& bytes) {
  auto opened = SmfOpenBytes(bytes);
  EXPECT_EQ(opened.error, SmfError::kNone);
  return std::move(opened.file);
}

// Every event of track n until the track ends or fails.
struct TrackRead {
  std::vector<SmfEvent> events;
  // data[i] holds the bytes of events[i], copied at the time of the read, so comparisons don't
  // depend on where the event's pointer leads later.
  std::vector<Bytes> data;
  // Stays kEnd when the track could not be opened; the expectation in ReadAll is what reports that
  // case.
  SmfReadStatus last = SmfReadStatus::kEnd;
  SmfError error = SmfError::kNone;
};

TrackRead ReadAll(SmfFile& file, int n) {
  TrackRead r;
  auto track = SmfOpenTrack(file, n);
  EXPECT_TRUE(track.has_value());
  if (!track) return r;
  SmfEvent e;
  // Every successful read consumes at least one byte, so the file's size bounds the loop.
  for (std::size_t guard = 0; guard <= file.image.size(); ++guard) {
    // Stored before the test for the end, so it tells why reading stopped. If the guard runs out
    // first, it is still kEvent.
    r.last = SmfReadEvent(*track, e);
    if (r.last != SmfReadStatus::kEvent) break;
    r.events.push_back(e);
    r.data.emplace_back(e.data, e.data + e.length);
  }
  r.error = SmfReadError(*track);
  return r;
}

TEST(SmfOpen, KeepsTheHeaderValues) {
  const auto file = Open(kvtest::Smf(1, 96, {kEndOfTrack, kEndOfTrack}));
  EXPECT_EQ(file->format, 1);
  EXPECT_EQ(file->trackCount, 2);
  EXPECT_EQ(file->division, 96);
  EXPECT_EQ(file->headerLength, 6u);
  EXPECT_EQ(std::string(file->chunkType.begin(), file->chunkType.end()), "MThd");
}

TEST(SmfOpen, ReadsTheDivisionAsSigned) {
  // 0xE7 0x28: 25 frames of 40 ticks, a time-code division.
  const auto file = Open(Cat({kvtest::Chunk("MThd", {0, 0, 0, 1, 0xE7, 0x28}), kvtest::Chunk("MTrk", kEndOfTrack)}));
  // The top bit of 0xE7 is the sign: 0xE728 is 59176 as an unsigned 16-bit number and -6360 as a
  // signed one.
  EXPECT_LT(file->division, 0);
}

TEST(SmfOpen, FindsTheChunksAfterALongerHeader) {
  // The header body has 8 bytes, so the track chunk starts at byte 16. A reader that assumed 6
  // would look for it at byte 14, on 0xAB 0xCD.
  const Bytes bytes = Cat({kvtest::Chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAB, 0xCD}),
                           kvtest::Chunk("MTrk", Cat({{0x00, 0xC9, 0x07}, kEndOfTrack}))});
  auto file = Open(bytes);
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].status, 0xC9);
}

TEST(SmfOpen, MissingFileCannotBeOpened) {
  kvtest::TempDir dir;
  EXPECT_EQ(SmfOpen(dir.File("none.mid")).error, SmfError::kCannotOpen);
  const std::string path = dir.File("one.mid");
  const Bytes bytes = kvtest::Smf(0, 120, {kEndOfTrack});
  // The same folder now holds a real file, which shows that the refusal above came from the
  // missing file. The image must equal the file byte for byte.
  ASSERT_TRUE(WriteFileAtomically(path, bytes));
  const auto opened = SmfOpen(path);
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(opened.file->image, bytes);
}

TEST(SmfReadEvent, RunningStatusIsResolved) {
  // After the delta 0x10 comes 0x24, which is below 0x80 and so is data: the second event takes
  // over status 0x90. The third event is the end of track.
  auto file = Open(kvtest::Smf(0, 96, {Cat({{0x00, 0x90, 0x24, 0x64, 0x10, 0x24, 0x00}, kEndOfTrack})}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0].kind, kSmfChannelEvent);
  EXPECT_EQ(r.events[0].status, 0x90);
  EXPECT_EQ(r.data[0], (Bytes{0x24, 0x64}));
  EXPECT_EQ(r.events[1].status, 0x90);
  EXPECT_EQ(r.events[1].delta, 16u);
  EXPECT_EQ(r.data[1], (Bytes{0x24, 0x00}));
}

TEST(SmfReadEvent, EventKindsAndLengths) {
  const Bytes body = Cat({{0x00, 0xC5, 0x07},                          // program change
                          {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},  // tempo
                          {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},        // system exclusive
                          {0x81, 0x00, 0xD3, 0x40},                    // channel pressure, delta 128
                          {0x00, 0xE3, 0x00, 0x40},                    // pitch bend
                          kEndOfTrack});
  auto file = Open(kvtest::Smf(0, 96, {body}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 6u);
  // Program change and channel pressure carry one data byte; the other channel events here carry
  // two.
  EXPECT_EQ(r.events[0].length, 1u);
  EXPECT_EQ(r.data[0], (Bytes{0x07}));
  EXPECT_EQ(r.events[1].kind, kSmfMetaEvent);
  // For a meta event, status holds the type byte and not 0xFF, so kind has to be looked at before
  // status is understood.
  EXPECT_EQ(r.events[1].status, 0x51);
  EXPECT_EQ(r.data[1], (Bytes{0x07, 0xA1, 0x20}));
  // Meta and sysex data point into the file's image itself.
  EXPECT_GE(r.events[1].data, file->image.data());
  EXPECT_LT(r.events[1].data, file->image.data() + file->image.size());
  EXPECT_EQ(r.events[2].kind, kSmfSysExEvent);
  EXPECT_EQ(r.events[2].status, 0xF0);
  // The length of 3 counts the closing 0xF7, which is therefore part of the data.
  EXPECT_EQ(r.data[2], (Bytes{0x7E, 0x7F, 0xF7}));
  // Each byte gives its low seven bits: 0x81 0x00 is 1 * 128 + 0.
  EXPECT_EQ(r.events[3].delta, 128u);
  EXPECT_EQ(r.data[3], (Bytes{0x40}));
  EXPECT_EQ(r.data[4], (Bytes{0x00, 0x40}));
  EXPECT_EQ(r.events[5].status, kSmfMetaEndOfTrack);
}

TEST(SmfReadEvent, EndOfTrackEndsTheTrackEvenBeforeTheChunksEnd) {
  // The note after the end of track still lies inside the chunk's length, so only the event itself
  // can stop the reader.
  auto file = Open(kvtest::Smf(0, 96, {Cat({kEndOfTrack, {0x00, 0x99, 0x24, 0x64}})}));
  auto track = SmfOpenTrack(*file, 0);
  SmfEvent e;
  EXPECT_EQ(SmfReadEvent(*track, e), SmfReadStatus::kEvent);
  EXPECT_EQ(e.status, kSmfMetaEndOfTrack);
  // The end of track is first handed out as an event like others; kEnd comes with the read after
  // it.
  EXPECT_TRUE(track->flags & kSmfEndOfTrackRead);
  EXPECT_EQ(SmfReadEvent(*track, e), SmfReadStatus::kEnd);
}

TEST(SmfReadEvent, RunningStatusSurvivesMetaAndSysEx) {
  // The events are a note, an empty text, a one-byte system exclusive and then 0x24 0x00 without a
  // status. That last one must still find 0x99, although two events with other leading bytes came
  // between.
  auto file = Open(kvtest::Smf(0, 96,
                               {Cat({{0x00, 0x99, 0x24, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xF0, 0x01, 0xF7},
                                     {0x05, 0x24, 0x00},
                                     kEndOfTrack})}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 5u);
  EXPECT_EQ(r.events[3].status, 0x99);
  EXPECT_EQ(r.data[3], (Bytes{0x24, 0x00}));
}

TEST(SmfReadEvent, PaddedNumbersAreAccepted) {
  // 0x80 0x80 0x00 is 0 written in three bytes, and 0x80 0x81 0x00 is 128 with a leading zero
  // group. Padding changes the length of a number and not its value.
  auto file = Open(
      kvtest::Smf(0, 96, {Cat({{0x80, 0x80, 0x00, 0x99, 0x24, 0x64, 0x80, 0x81, 0x00, 0x24, 0x00}, kEndOfTrack})}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0].delta, 0u);
  EXPECT_EQ(r.events[1].delta, 128u);
}

TEST(SmfReadEvent, TrackWithoutEndOfTrackEndsWithItsChunk) {
  // The second chunk's bytes must not be read as more events of the first.
  auto file = Open(kvtest::Smf(1, 96, {{0x00, 0x99, 0x24, 0x64}, Cat({{0x00, 0x99, 0x30, 0x40}, kEndOfTrack})}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 1u);
  // Running out of bytes between two events is a normal end; running out inside one is an error,
  // as the damaged files below show.
  EXPECT_EQ(r.last, SmfReadStatus::kEnd);
  EXPECT_EQ(r.error, SmfError::kNone);
  EXPECT_EQ(ReadAll(*file, 1).data[0], (Bytes{0x30, 0x40}));
}

TEST(SmfReadEvent, SystemCommonBytesAreReadPastAtTheirLength) {
  // 0xF2 takes two data bytes and 0xF6 none. A wrong length would shift the reading of all that
  // follows, and the last note also needs 0x99 to have survived both.
  auto file = Open(kvtest::Smf(
      0, 96, {Cat({{0x00, 0x99, 0x24, 0x64, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF6, 0x00, 0x24, 0x00}, kEndOfTrack})}));
  const TrackRead r = ReadAll(*file, 0);
  ASSERT_EQ(r.events.size(), 5u);
  EXPECT_EQ(r.events[1].status, 0xF2);
  EXPECT_EQ(r.events[1].length, 2u);
  EXPECT_EQ(r.events[2].length, 0u);
  EXPECT_EQ(r.events[3].status, 0x99);
}

TEST(SmfOpenTrack, CountsOnlyTrackChunksAndStopsAtTheLastOne) {
  const Bytes bytes =
      Cat({kvtest::Header(1, 3, 96), kvtest::Chunk("XFIH", {0x00, 0x99, 0x01, 0x01}),
           kvtest::Chunk("MTrk", Cat({{0x00, 0xC0, 0x01}, kEndOfTrack})), kvtest::Chunk("MTrx", {1, 2, 3}),
           kvtest::Chunk("MTrk", Cat({{0x00, 0xC0, 0x02}, kEndOfTrack}))});
  auto file = Open(bytes);
  EXPECT_EQ(ReadAll(*file, 0).data[0], (Bytes{0x01}));
  EXPECT_EQ(ReadAll(*file, 1).data[0], (Bytes{0x02}));
  // The header promises 3 tracks; the file holds 2.
  EXPECT_FALSE(SmfOpenTrack(*file, 2).has_value());
  EXPECT_FALSE(SmfOpenTrack(*file, -1).has_value());
}

TEST(SmfOpenTrack, ChunkLengthPastTheFileIsBoundedByTheFile) {
  Bytes bytes = kvtest::Smf(0, 96, {Cat({{0x00, 0x99, 0x24, 0x64}, kEndOfTrack})});
  // Byte 21 is the lowest byte of the track's length: 14 bytes of header chunk, 4 of type, then 4
  // of length with the highest first.
  bytes[21] = 0x50;  // the track claims 80 bytes; 8 follow
  auto file = Open(bytes);
  const TrackRead r = ReadAll(*file, 0);
  EXPECT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.error, SmfError::kNone);
}

TEST(SmfRewindTrack, ReadsTheSameEventsAgainWithNoRunningStatus) {
  auto file = Open(kvtest::Smf(0, 96, {Cat({{0x00, 0x99, 0x24, 0x64, 0x10, 0x24, 0x00}, kEndOfTrack})}));
  auto track = SmfOpenTrack(*file, 0);
  SmfEvent e;
  // Reads to the end first, so the rewind starts from a track that has its end flag and a running
  // status set.
  while (SmfReadEvent(*track, e) == SmfReadStatus::kEvent) {
  }
  SmfRewindTrack(*track);
  // 0 stands for no running status. Were 0x99 left over, a track that begins with a data byte
  // would be accepted the second time.
  EXPECT_EQ(track->runningStatus, 0);
  EXPECT_TRUE(track->flags & kSmfFresh);
  ASSERT_EQ(SmfReadEvent(*track, e), SmfReadStatus::kEvent);
  EXPECT_EQ(e.status, 0x99);
  ASSERT_EQ(SmfReadEvent(*track, e), SmfReadStatus::kEvent);
  EXPECT_EQ(e.delta, 16u);
}

// Damaged files: each is refused, by SmfOpen or by the read of its track, without reading outside
// its bytes, and an import of it leaves the document exactly as it was.
struct MalformedCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  Bytes bytes;
  SmfError openError;  // kNone when the file opens and its track fails
  // Not looked at when openError is set, since there is no track to read then.
  SmfError readError;
};

// Meant for sizes up to the current one; a larger size would append zeros.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Overwrites the length of the first track, bytes 18 to 21, and leaves the body alone, so the two
// disagree. The file needs at least 22 bytes.
Bytes WithTrackLength(Bytes bytes, std::uint32_t length) {
  const Bytes be = kvtest::Be32(length);
  std::copy(be.begin(), be.end(), bytes.begin() + 18);
  return bytes;
}

const Bytes kGoodTrack = Cat({{0x00, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00}, kEndOfTrack});
// 33 bytes: 14 of header chunk, 8 of track chunk header and 11 of events.
const Bytes kGoodFile = kvtest::Smf(0, 96, {kGoodTrack});

// Each case breaks one thing. Cutting 6 of the 33 bytes leaves 0x00 0x99 0x24 0x64 0x1E as the
// body: a whole note, then a delta with no event. A track length of 6 instead ends after the
// second key, before its velocity. The meta length 0xFF 0xFF 0x7F is 2097151, with 4 bytes behind
// it.
std::vector<MalformedCase> MalformedCases() {
  return {
      {"EmptyFile", {}, SmfError::kNotMidi, SmfError::kNone},
      {"Riff", Cat({{'R', 'I', 'F', 'F'}, kvtest::Be32(20), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'}, Bytes(12, 0)}),
       SmfError::kNotMidi, SmfError::kNone},
      {"TruncatedHeader", Cut(kGoodFile, 10), SmfError::kTruncatedHeader, SmfError::kNone},
      {"HeaderLengthTooShort",
       Cat({kvtest::Chunk("MThd", {0, 0, 0, 1}), Bytes(6, 0), kvtest::Chunk("MTrk", kGoodTrack)}),
       SmfError::kBadHeaderLength, SmfError::kNone},
      {"HeaderLengthPastTheFile", Cat({{'M', 'T', 'h', 'd'}, kvtest::Be32(0x50), {0, 0, 0, 1, 0, 96}}),
       SmfError::kBadHeaderLength, SmfError::kNone},
      {"TruncatedTrack", Cut(kGoodFile, kGoodFile.size() - 6), SmfError::kNone, SmfError::kTruncatedEvent},
      {"TrackCutInsideADelta",
       Cat({kvtest::Header(0, 1, 96), {'M', 'T', 'r', 'k'}, kvtest::Be32(8), {0x00, 0x99, 0x24, 0x64, 0x81}}),
       SmfError::kNone, SmfError::kTruncatedNumber},
      {"TrackLengthShorterThanItsEvents", WithTrackLength(kGoodFile, 6), SmfError::kNone, SmfError::kTruncatedEvent},
      {"MetaLengthPastTheTrack", kvtest::Smf(0, 96, {{0x00, 0xFF, 0x03, 0xFF, 0xFF, 0x7F, 'T', 'e', 's', 't'}}),
       SmfError::kNone, SmfError::kLengthPastEnd},
      {"SysExLengthPastTheTrack", kvtest::Smf(0, 96, {{0x00, 0xF0, 0x10, 0x7E, 0xF7}}), SmfError::kNone,
       SmfError::kLengthPastEnd},
      {"MissingEndOfTrackInsideAnEvent", kvtest::Smf(0, 96, {{0x00, 0x99, 0x24, 0x64, 0x1E, 0x99, 0x24}}),
       SmfError::kNone, SmfError::kTruncatedEvent},
      {"MetaTypeMissing", kvtest::Smf(0, 96, {{0x00, 0x99, 0x24, 0x64, 0x00, 0xFF}}), SmfError::kNone,
       SmfError::kTruncatedEvent},
      {"RunningStatusWithNoStatus", kvtest::Smf(0, 96, {Cat({{0x00, 0x24, 0x64}, kEndOfTrack})}), SmfError::kNone,
       SmfError::kNoRunningStatus},
      {"NumberLongerThanFourBytes",
       kvtest::Smf(0, 96, {Cat({{0x81, 0x81, 0x81, 0x81, 0x00, 0x99, 0x24, 0x64}, kEndOfTrack})}), SmfError::kNone,
       SmfError::kNumberTooLong},
      {"StatusWhereADataByteBelongs", kvtest::Smf(0, 96, {Cat({{0x00, 0x99, 0x24, 0xFF}, kEndOfTrack})}),
       SmfError::kNone, SmfError::kBadDataByte},
  };
}

class MalformedFileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFileTest, IsRefused) {
  const auto& c = GetParam();
  auto opened = SmfOpenBytes(c.bytes);
  EXPECT_EQ(opened.error, c.openError);
  if (c.openError != SmfError::kNone) {
    EXPECT_EQ(opened.file, nullptr);
    return;
  }
  ASSERT_NE(opened.file, nullptr);
  const TrackRead r = ReadAll(*opened.file, 0);
  EXPECT_EQ(r.last, SmfReadStatus::kError);
  EXPECT_EQ(r.error, c.readError);
  // A failed track stays failed.
  auto track = SmfOpenTrack(*opened.file, 0);
  SmfEvent e;
  // ReadAll keeps its track to itself, so a new one is read up to its failure before the extra
  // read below.
  while (SmfReadEvent(*track, e) == SmfReadStatus::kEvent) {
  }
  // Reading on from the middle of a broken event would turn leftover bytes into events.
  EXPECT_EQ(SmfReadEvent(*track, e), SmfReadStatus::kError);
}

TEST_P(MalformedFileTest, ImportLeavesTheDocumentAsItWas) {
  Document doc;
  kvtest::UseTestKit(doc);
  doc.divisionsPerBeat = 16;
  doc.patternCount = 2;
  doc.nextPatternNumber = 3;
  doc.store.Set(0, 3, 5, 90);
  // Hits, a title, a song entry and a file name are all set, so a reset of one of them would show
  // in the comparison.
  doc.store.Set(1, 0, 0, 127);
  doc.SetTitle(1, "Kept");
  doc.songVector[0] = 2;
  doc.currentFileName = "keep.kvp";
  const auto before = kvtest::StateOf(doc);
  // One document serves both passes, because the first must leave it unchanged. Several cases hold
  // a good note before the damage, and that note must not reach the store.
  for (const bool append : {false, true}) {
    const ImportResult r = ImportMidiBytes(GetParam().bytes, {1, 4, 10, append}, doc, [](int) { return kDroppedKey; });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.text.empty());
    EXPECT_TRUE(kvtest::StateOf(doc) == before);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedFileTest, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmfErrorText, EveryErrorHasASentence) {
  // Relies on the error values being consecutive between these two names. An error added after
  // kBadDataByte is not covered until the bound is moved.
  for (int e = static_cast<int>(SmfError::kCannotOpen); e <= static_cast<int>(SmfError::kBadDataByte); ++e) {
    const std::string text = SmfErrorText(static_cast<SmfError>(e));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown error");
  }
}

}  // namespace
}  // namespace kv
