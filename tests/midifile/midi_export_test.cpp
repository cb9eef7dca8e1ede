/*
 * Checks the bytes a drum song becomes as a standard MIDI file, in format 0 (one track) and format
 * 1 (a tempo track plus one per playing line). Short songs are compared byte for byte with streams
 * written out by hand. Longer ones go through kvtest::NotesOf, which gives back note events at
 * absolute ticks, so timing can be followed across measures. The fixture's document is one measure
 * long, and tests change the fields they need before encoding.
 */
#include "midifile/midi_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "midifile/smf_writer.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_notes.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using kvtest::Bytes;
using kvtest::Cat;

// The pairs cover exact and broken step lengths: 336 / 7 is 48 ticks, but 120 / 16 is 7.5 and 48 /
// 5 is 9.6.
constexpr int kTimeBases[] = {48, 72, 96, 120, 144, 168, 192, 240, 288, 336, 384, 480, 576, 672, 768};
constexpr int kDivisions[] = {2, 3, 4, 5, 6, 7, 8, 12, 16};

// Song 1 (pattern 1), 4 divisions, 4 beats, tempo 100, time base 120, channel 10; line l plays key 36 + l.
class ExportTest : public ::testing::Test {
 protected:
  // The expected bytes below rest on these values: a step is 120 / 4 = 30 ticks (0x1E), a measure
  // is 16 steps or 480 ticks, and tempo 100 is 60000000 / 100 = 600000 microseconds a beat (09 27
  // C0). Song entries are pattern numbers from 1, while the store counts from 0, so entry 1 plays
  // store index 0.
  ExportTest() {
    kvtest::UseTestKit(doc);
    doc.divisionsPerBeat = 4;
    doc.beatsPerMeasure = 4;
    doc.tempo = 100;
    doc.ticksPerBeat = 120;
    doc.midiChannel = 10;
    doc.patternCount = 1;
    doc.nextPatternNumber = 2;
    doc.songVector[0] = 1;
  }

  // The note events of the format 0 output: after the fixed start, before the end of track.
  Bytes Format0Events() {
    const Bytes image = EncodeFormat0Song(doc);
    EXPECT_EQ(Bytes(image.end() - 4, image.end()), kvtest::kEndOfTrack);
    // The track length in bytes 18 to 21 leaves out the 14-byte header and the 8-byte chunk head,
    // hence size - 22. The checks are EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_EQ(kvtest::Be32(static_cast<std::uint32_t>(image.size() - 22)),
              Bytes(image.begin() + 18, image.begin() + 22));
    return Bytes(image.begin() + kFormat0FixedStartBytes, image.end() - 4);
  }

  Document doc;
};

TEST_F(ExportTest, SongWithoutHitsIsTheFixedStartAndTheEndOfTrack) {
  // Track length 32 is 8 bytes of time signature, 7 of tempo, 13 of name and 4 of end of track.
  const Bytes expected = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0x00, 0x78,
                          'M',  'T',  'r',  'k',  0,    0,    0,    32,   0x00, 0xFF, 0x58, 0x04, 0x04, 0x02,
                          0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x03, 0x09, 'K',
                          'e',  'l',  'v',  'o',  'r',  'a',  'm',  'a',  0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(EncodeFormat0Song(doc), expected);
}

// The channel counts from 1 to 16; the events include their delta times.
struct OneHitCase {
  int step;
  int channel;
  Bytes events;
};

class OneHitTest : public ExportTest, public ::testing::WithParamInterface<OneHitCase> {};

TEST_P(OneHitTest, NoteOnAtItsStepAndItsEndOneStepLater) {
  doc.store.Set(0, 0, GetParam().step, 100);
  doc.midiChannel = static_cast<std::int16_t>(GetParam().channel);
  const Bytes events = Format0Events();
  EXPECT_EQ(events, GetParam().events);
  // Byte 21 is the lowest of the four length bytes, and holds the whole length only while the
  // track stays under 256 bytes. Seven bytes of events give 28 + 7 + 4 = 39.
  EXPECT_EQ(EncodeFormat0Song(doc)[21], 28 + events.size() + 4);
}

// The status is 0x90 + channel - 1. Step 15 starts at tick 450 = 3 x 128 + 66, which takes two
// variable-length bytes, 83 42. A note's end is a note on with velocity 0, so it can share the
// running status.
INSTANTIATE_TEST_SUITE_P(Steps, OneHitTest,
                         ::testing::Values(OneHitCase{0, 10, {0x00, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00}},
                                           OneHitCase{1, 10, {0x1E, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00}},
                                           OneHitCase{15, 10, {0x83, 0x42, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00}},
                                           OneHitCase{0, 1, {0x00, 0x90, 0x24, 0x64, 0x1E, 0x24, 0x00}},
                                           OneHitCase{0, 16, {0x00, 0x9F, 0x24, 0x64, 0x1E, 0x24, 0x00}}));

// Both starts come before both ends, so the 30 ticks stand once, before the first end, and the
// second start and second end have delta 0.
TEST_F(ExportTest, TwoHitsInAStepStartAndEndTogether) {
  doc.store.Set(0, 0, 0, 100);
  doc.store.Set(0, 3, 0, 60);
  EXPECT_EQ(Format0Events(), (Bytes{0x00, 0x99, 0x24, 0x64, 0x00, 0x27, 0x3C, 0x1E, 0x24, 0x00, 0x00, 0x27, 0x00}));
}

TEST_F(ExportTest, StatusIsWrittenOnceForTheWholeSong) {
  doc.songVector[1] = 1;
  doc.store.Set(0, 0, 0, 100);
  // The second measure's note comes 450 ticks after the first note's end.
  EXPECT_EQ(Format0Events(),
            (Bytes{0x00, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00, 0x83, 0x42, 0x24, 0x64, 0x1E, 0x24, 0x00}));
}

TEST_F(ExportTest, Format1HasATempoTrackAndOneTrackPerPlayingLine) {
  doc.store.Set(0, 2, 0, 100);
  doc.store.Set(0, 7, 1, 80);
  // The length 0x17 = 23 counts the 22 characters and the closing zero; the format 0 name has no
  // such zero.
  const Bytes tempoTrack = Cat({{0x00, 0xFF, 0x03, 0x17},
                                Bytes{'G', 'e', 'n', 'e', 'r', 'a', 't', 'e', 'd', ' ', 'b', 'y',
                                      ' ', 'K', 'e', 'l', 'v', 'o', 'r', 'a', 'm', 'a', 0x00},
                                {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0},
                                {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
                                kvtest::kEndOfTrack});
  const Bytes instrument = {0x00, 0xFF, 0x04, 0x0A, 'K', 'e', 'l', 'v', 'o', 'r', 'a', 'm', 'a', 0x00};
  // The stored name field as it is: "Line 2", its terminator and the zero bytes after it.
  const Bytes line2 = Cat({{0x00, 0xFF, 0x03, 0x0A, 'L', 'i', 'n', 'e', ' ', '2', 0, 0, 0, 0},
                           instrument,
                           {0x00, 0x99, 0x26, 0x64, 0x1E, 0x26, 0x00},
                           kvtest::kEndOfTrack});
  const Bytes line7 = Cat({{0x00, 0xFF, 0x03, 0x0A, 'L', 'i', 'n', 'e', ' ', '7', 0, 0, 0, 0},
                           instrument,
                           {0x1E, 0x99, 0x2B, 0x50, 0x1E, 0x2B, 0x00},
                           kvtest::kEndOfTrack});
  const Bytes expected = Cat({kvtest::Header(1, 3, 120), kvtest::Chunk("MTrk", tempoTrack),
                              kvtest::Chunk("MTrk", line2), kvtest::Chunk("MTrk", line7)});
  EXPECT_EQ(EncodeFormat1Song(doc), expected);
}

TEST_F(ExportTest, Format1RunningStatusLeavesOutTheStatusAfterTheFirstNote) {
  doc.store.Set(0, 0, 0, 100);
  doc.store.Set(0, 0, 2, 90);
  const Bytes image = EncodeFormat1Song(doc);
  // These 17 bytes are a note with its status (7), one without (6) and the end of track (4).
  EXPECT_EQ(Bytes(image.end() - 17, image.end()), (Bytes{0x00, 0x99, 0x24, 0x64, 0x1E, 0x24, 0x00, 0x1E, 0x24, 0x5A,
                                                         0x1E, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
}

// Hits past the measure stay in the store, so the export has to stop at divisions x beats = 12
// steps. A line with hits only beyond that gets no track, which leaves the tempo track alone.
TEST_F(ExportTest, HitsBeyondTheMeasureAreNotExported) {
  doc.beatsPerMeasure = 3;  // 12 steps
  for (int s = 12; s < 16; ++s) doc.store.Set(0, 5, s, 127);
  EXPECT_TRUE(Format0Events().empty());
  EXPECT_FALSE(LinePlaysInSong(doc, 5));
  const kvtest::FileNotes f1 = kvtest::NotesOf(EncodeFormat1Song(doc));
  EXPECT_EQ(f1.trackCount, 1);
  EXPECT_EQ(f1.tracksPresent, 1);
  EXPECT_TRUE(f1.notes.empty());
}

// Step n starts at n x 7.5 rounded down: 0, 7, 15, 22, 30. A step length rounded once to 7 would
// end the measure at 448 instead of 480.
TEST_F(ExportTest, SixteenDivisionsAtTimeBase120Alternate7And8) {
  doc.divisionsPerBeat = 16;
  doc.songVector[1] = 1;
  for (int s = 0; s < 64; ++s) doc.store.Set(0, 0, s, 100);
  doc.store.Set(0, 1, 1, 100);  // a line of its own whose first hit is at step 1
  const kvtest::FileNotes f0 = kvtest::NotesOf(EncodeFormat0Song(doc));
  ASSERT_TRUE(f0.ok);
  std::vector<std::uint64_t> starts;
  for (const auto& n : f0.notes)
    if (n.key == 0x24 && n.velocity != 0) starts.push_back(n.tick);
  ASSERT_EQ(starts.size(), 128u);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], i % 2 == 1 ? 7u : 8u) << i;
  EXPECT_EQ(starts[64], 480u);
  EXPECT_EQ(f0.notes.back().tick, 960u);

  // In format 1 each line's pass starts at the song's start, with a step of 7.
  const kvtest::FileNotes f1 = kvtest::NotesOf(EncodeFormat1Song(doc));
  std::vector<std::uint64_t> line1;
  for (const auto& n : f1.notes)
    if (n.key == 0x25 && n.velocity != 0) line1.push_back(n.tick);
  // Step 1 is 7.5 and step 65 is 487.5, both rounded down.
  EXPECT_EQ(line1, (std::vector<std::uint64_t>{7, 487}));
}

// Every exported measure is exactly beats x time base ticks long, whatever the divisions, in both
// formats: a hit at the first step of each measure starts on the measure's tick, and one at its
// last step ends on the next measure's tick.
TEST_F(ExportTest, EveryMeasureIsBeatsTimesTimeBaseTicks) {
  for (const int tb : kTimeBases) {
    for (const int div : kDivisions) {
      for (const int beats : {3, 4}) {
        Document d;
        kvtest::UseTestKit(d);
        d.ticksPerBeat = static_cast<std::int16_t>(tb);
        d.divisionsPerBeat = static_cast<std::int16_t>(div);
        d.beatsPerMeasure = static_cast<std::int16_t>(beats);
        const int steps = div * beats;
        if (steps > kMaxSteps) continue;
        d.patternCount = 2;
        d.songVector = {};
        d.songVector[0] = 1;
        d.songVector[1] = 2;
        d.songVector[2] = 1;
        // The loudness tells the hits apart after parsing: 100 and 102 mark first steps, 101 and
        // 103 last steps.
        d.store.Set(0, 0, 0, 100);
        d.store.Set(0, 0, steps - 1, 101);
        d.store.Set(1, 0, 0, 102);
        d.store.Set(1, 0, steps - 1, 103);
        const std::uint64_t measure = static_cast<std::uint64_t>(beats) * tb;
        for (const int format : {0, 1}) {
          const auto f = kvtest::NotesOf(format == 0 ? EncodeFormat0Song(d) : EncodeFormat1Song(d));
          ASSERT_TRUE(f.ok);
          std::vector<std::uint64_t> firstStarts, lastEnds;
          for (std::size_t i = 0; i < f.notes.size(); ++i) {
            const auto& n = f.notes[i];
            if (n.velocity == 100 || n.velocity == 102) firstStarts.push_back(n.tick);
            // An end has velocity 0 and so no mark of its own; it is known by the start just
            // before it. This works because a single line plays and its notes don't overlap.
            if (n.velocity == 0 && i > 0 && (f.notes[i - 1].velocity == 101 || f.notes[i - 1].velocity == 103))
              lastEnds.push_back(n.tick);
          }
          EXPECT_EQ(firstStarts, (std::vector<std::uint64_t>{0, measure, 2 * measure}))
              << "time base " << tb << ", divisions " << div << ", beats " << beats << ", format " << format;
          EXPECT_EQ(lastEnds, (std::vector<std::uint64_t>{measure, 2 * measure, 3 * measure}))
              << "time base " << tb << ", divisions " << div << ", beats " << beats << ", format " << format;
        }
      }
    }
  }
}

TEST(StepTick, TruncatedWhereTheDivisionsDivideTheTimeBase) {
  // The product is taken before the division: 3 x 72 / 16 = 216 / 16 = 13, where dividing first
  // would give 3 x 4 = 12.
  EXPECT_EQ(StepTick(5, 120, 4), 150u);
  EXPECT_EQ(StepTick(5, 96, 16), 30u);
  EXPECT_EQ(StepTick(3, 72, 16), 13u);  // 13.5
  EXPECT_EQ(StepTick(64, 72, 16), 288u);
  EXPECT_EQ(StepTick(0, 120, 16), 0u);
}

TEST_F(ExportTest, ClipboardImageIsTheFormat0BytesSizedByWhatWasWritten) {
  doc.divisionsPerBeat = 16;
  for (int l = 0; l < kLines; ++l)
    for (int s = 0; s < 64; ++s) doc.store.Set(0, l, s, 127);
  const Bytes image = SongClipboardImage(doc);
  EXPECT_EQ(image, EncodeFormat0Song(doc));
  // A full pattern needs far more than the 1024 bytes per song entry of a fixed block.
  EXPECT_GT(image.size(), 1024u);
  const auto f = kvtest::NotesOf(image);
  EXPECT_TRUE(f.ok);
  // Each hit comes back as two notes, its start and its end.
  EXPECT_EQ(f.notes.size(), 2u * kLines * 64);
}

// MIDI data bytes end at 127; a larger one would be read as a status byte. The line with key 200
// is left out altogether, while loudness 200 is written as 127, so one hit remains with its start
// and end.
TEST_F(ExportTest, UnplayableKeysAndOversizedLoudnessCannotBreakTheFile) {
  doc.kit.SetKey(4, 200);
  doc.store.Set(0, 4, 0, 100);
  doc.store.Set(0, 0, 1, 200);
  EXPECT_FALSE(LinePlaysInSong(doc, 4));
  for (const Bytes& image : {EncodeFormat0Song(doc), EncodeFormat1Song(doc)}) {
    const auto f = kvtest::NotesOf(image);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.notes.size(), 2u);
    EXPECT_EQ(f.notes[0].key, 0x24);
    EXPECT_EQ(f.notes[0].velocity, 127);
  }
  EXPECT_EQ(kvtest::NotesOf(EncodeFormat1Song(doc)).trackCount, 2);
}

TEST_F(ExportTest, WriteMidiFileRefusesAnEmptySongAndWritesTheEncodedBytes) {
  kvtest::TempDir dir;
  doc.store.Set(0, 0, 0, 100);
  const std::string path = dir.File("song.mid");
  EXPECT_EQ(WriteMidiFile(doc, path, 0), ExportStatus::kOk);
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), EncodeFormat0Song(doc));
  EXPECT_EQ(WriteMidiFile(doc, path, 1), ExportStatus::kOk);
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), EncodeFormat1Song(doc));
  EXPECT_EQ(WriteMidiFile(doc, dir.File("missing/song.mid"), 0), ExportStatus::kWriteFailed);

  // Pattern 1 still has its hit; a zero in the first song entry is enough to make the song empty.
  // The refusal leaves no file behind.
  doc.songVector[0] = 0;
  const std::string empty = dir.File("empty.mid");
  EXPECT_EQ(WriteMidiFile(doc, empty, 0), ExportStatus::kEmptySong);
  EXPECT_FALSE(std::filesystem::exists(empty));
}

}  // namespace
}  // namespace kv
