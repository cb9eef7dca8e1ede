// Third-party test files, read from the shared corpus beside the source tree: every one is read
// to its end (or refused) and imported without a crash or a read outside its bytes, and an import
// that fails leaves the document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "midifile/midi_import.h"
#include "midifile/smf_reader.h"
#include "platform/file_io.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The environment variable wins over the folder beside the source tree. Its value is taken as it
// stands, so a wrong path shows up only later, as an empty file list or a failed existence check.
fs::path CorpusDir() {
  if (const char* dir = std::getenv("KV_SMF_CORPUS")) return dir;
  return fs::path(kvtest::SourceDir()) / ".." / "shared" / "smf-corpus";
}

// Walks every folder depth through the error-code forms of the iterator, so a missing corpus gives
// an empty list instead of an exception. An error met on the way ends the walk and keeps the files
// found so far.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(CorpusDir(), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  // The iterator's order is unspecified; sorting makes each run visit the files in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

struct TrackSummary {
  int events = 0;
  // The data bytes are copied out of the event, because the opened file and its tracks are gone
  // once Summarize returns.
  std::vector<std::pair<int, std::vector<std::uint8_t>>> channelEvents;  // status, data
  bool endOfTrack = false;
  SmfError error = SmfError::kNone;
};

struct FileSummary {
  SmfError openError = SmfError::kNone;
  int division = 0;
  // The count the header claims, which can differ from tracks.size(), the chunks found.
  int trackCount = 0;
  std::vector<TrackSummary> tracks;  // every track chunk present
};

FileSummary Summarize(const fs::path& path) {
  FileSummary s;
  auto opened = SmfOpen(path.string());
  s.openError = opened.error;
  if (!opened.file) return s;
  s.division = opened.file->division;
  s.trackCount = opened.file->trackCount;
  // Runs until SmfOpenTrack finds no further chunk, not up to trackCount, so a wrong count in the
  // header neither hides a track nor invents one.
  for (int t = 0;; ++t) {
    auto track = SmfOpenTrack(*opened.file, t);
    if (!track) break;
    TrackSummary ts;
    SmfEvent e;
    SmfReadStatus status;
    std::size_t guard = 0;
    // The guard rises only when a read gives an event. In a 30-byte file the body runs at most 31
    // times; one more event leaves guard at 32 and ends the loop, so the check below fails instead
    // of the test hanging.
    while ((status = SmfReadEvent(*track, e)) == SmfReadStatus::kEvent && guard++ <= opened.file->image.size()) {
      ++ts.events;
      if (e.kind == kSmfChannelEvent)
        ts.channelEvents.emplace_back(e.status, std::vector<std::uint8_t>(e.data, e.data + e.length));
    }
    EXPECT_LE(guard, opened.file->image.size()) << "a read made no progress";
    // Kept apart from the error: a track can stop at its chunk's end with no error and no
    // end-of-track event.
    ts.endOfTrack = (track->flags & kSmfEndOfTrackRead) != 0;
    ts.error = SmfReadError(*track);
    s.tracks.push_back(ts);
  }
  return s;
}

TEST(SmfCorpus, EveryFileIsReadAndImportedSafely) {
  const auto files = CorpusFiles();
  if (files.empty()) GTEST_FAIL() << "no corpus at " << CorpusDir();
  int opened = 0;
  int imported = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const FileSummary summary = Summarize(path);
    if (summary.openError == SmfError::kNone) ++opened;

    for (const bool append : {false, true}) {
      Document doc;
      kvtest::UseTestKit(doc);
      doc.patternCount = 1;
      doc.nextPatternNumber = 2;
      doc.divisionsPerBeat = 16;
      // A value in the store gives a failed import something to damage and a replacing one
      // something to clear.
      doc.store.Set(0, 1, 1, 64);
      const auto before = kvtest::StateOf(doc);
      // The callback answers with the key modulo kLines, so a non-negative key stays within the
      // kit's lines.
      const ImportResult r = ImportMidiFile(path.string(), {1, 60, 10, append}, doc,
                                            [](int key) { return static_cast<std::uint8_t>(key % kLines); });
      if (!r.ok) {
        EXPECT_FALSE(r.text.empty());
        EXPECT_TRUE(kvtest::StateOf(doc) == before);
        continue;
      }
      // Counted in the replacing pass alone, so a file adds at most one although it is imported
      // twice.
      if (!append) ++imported;
      // An appending import keeps the pattern that was there, while a replacing one may end with
      // none.
      EXPECT_GE(doc.patternCount, append ? 1 : 0);
      EXPECT_LE(doc.patternCount, kMaxPatterns);
      EXPECT_EQ(doc.nextPatternNumber, doc.patternCount + 1);
      EXPECT_GE(doc.tempo, 8);
      EXPECT_LE(doc.tempo, 350);
      EXPECT_TRUE(doc.beatsPerMeasure == 3 || doc.beatsPerMeasure == 4);
      for (std::size_t i = 0; i < kStoreBytes; ++i) ASSERT_LE(doc.store.ByteAt(i), 127);
      // Slots past the last pattern must be empty. With a count of 0 the check starts at slot 0,
      // so no old hit may remain.
      for (int p = doc.patternCount; p < kMaxPatterns; ++p) ASSERT_FALSE(doc.store.PatternHasHits(p));
    }
  }
  // The corpus is mostly readable files: a reader that refused them all would pass the loop above.
  EXPECT_GT(opened, 100);
  // Lower than the bound above, because a file with a good header can still be refused by the
  // import.
  EXPECT_GT(imported, 80);
}

// What chosen files hold, as their own documentation says.
TEST(SmfCorpus, KnownFilesReadAsDocumented) {
  if (!fs::exists(CorpusDir())) GTEST_FAIL() << "no corpus at " << CorpusDir();
  const auto at = [](const char* name) { return Summarize(CorpusDir() / name); };

  const FileSummary noEot = at("mido-vectors/single-message-no-eot.mid");
  ASSERT_EQ(noEot.tracks.size(), 1u);
  EXPECT_FALSE(noEot.tracks[0].endOfTrack);
  EXPECT_EQ(noEot.tracks[0].error, SmfError::kNone);
  ASSERT_EQ(noEot.tracks[0].channelEvents.size(), 1u);
  EXPECT_EQ(noEot.tracks[0].channelEvents[0], (std::pair<int, std::vector<std::uint8_t>>{0x90, {64, 64}}));

  const FileSummary two = at("mido-vectors/two-tracks.mid");
  ASSERT_EQ(two.tracks.size(), 2u);
  for (const auto& t : two.tracks) {
    EXPECT_EQ(t.error, SmfError::kNone);
    EXPECT_EQ(t.channelEvents.size(), 2u);
  }

  EXPECT_EQ(at("mido-vectors/no-tracks.mid").tracks.size(), 0u);
  EXPECT_EQ(at("mido-vectors/empty-file.mid").openError, SmfError::kNotMidi);
  // at(0) throws when a file has no track, which the framework reports as a failure; operator[]
  // would read outside the vector.
  EXPECT_EQ(at("mido-vectors/too-long-meta-length.mid").tracks.at(0).error,
            SmfError::kTruncatedNumber);  // cut by the chunk's length
  EXPECT_EQ(at("mido-vectors/invalid-data-byte.mid").tracks.at(0).error, SmfError::kBadDataByte);
  EXPECT_EQ(at("mido-vectors/meta-length-0.mid").tracks.at(0).error, SmfError::kNone);
  EXPECT_EQ(at("fq/midi/invalid-MThd-length.mid").openError, SmfError::kBadHeaderLength);
  EXPECT_LT(at("fq/midi/smpte-timecode-25.mid").division, 0);

  const FileSummary running = at("fq/events/running-status.mid");
  ASSERT_EQ(running.tracks.at(0).channelEvents.size(), 2u);
  EXPECT_EQ(running.tracks[0].channelEvents[1], (std::pair<int, std::vector<std::uint8_t>>{0x92, {0x32, 0x64}}));

  // The alien chunks between the tracks are not tracks.
  const FileSummary alien = at("fq/midi/unknown-chunks.mid");
  ASSERT_EQ(alien.tracks.size(), 2u);
  for (const auto& t : alien.tracks) EXPECT_TRUE(t.endOfTrack);

  const FileSummary twinkle = at("fq/midi/twinkle.mid");
  int events = 0;
  for (const auto& t : twinkle.tracks) {
    EXPECT_EQ(t.error, SmfError::kNone);
    EXPECT_TRUE(t.endOfTrack);
    events += t.events;
  }
  // Counts events of every kind, meta events included, over all tracks.
  EXPECT_EQ(events, 2535);
}

TEST(SmfCorpus, PercussionFileImportsOnChannel10) {
  const fs::path path = CorpusDir() / "jazz-soft/midi/test-all-gm-percussion.mid";
  if (!fs::exists(path)) GTEST_FAIL() << "no corpus at " << CorpusDir();
  Document doc;
  kvtest::UseTestKit(doc);  // keys 36 to 60
  doc.patternCount = 1;
  doc.nextPatternNumber = 2;
  std::vector<int> asked;
  // Records each key it is asked about and drops it, so what is imported comes from the keys the
  // kit already has.
  const ImportResult r = ImportMidiFile(path.string(), {1, 99, 10, false}, doc, [&](int key) {
    asked.push_back(key);
    return kDroppedKey;
  });
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_GT(doc.patternCount, 0);
  // Every key of the General MIDI drum map outside the test kit is asked about, each once.
  std::vector<int> sorted = asked;
  // Sorting a copy brings equal keys together, so adjacent_find meets any key asked about twice.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), 35) != asked.end());
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), 81) != asked.end());
  // Key 36 is on the kit's first line, so the import has nothing to ask about it.
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), 36) == asked.end());
}

}  // namespace
}  // namespace kv
