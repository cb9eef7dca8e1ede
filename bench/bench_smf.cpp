// Standard MIDI Files: how fast the reader walks a large file, and how long the export of the
// largest song takes.
#include <benchmark/benchmark.h>

#include <memory>

#include "document/document.h"
#include "midifile/midi_export.h"
#include "midifile/smf_reader.h"
#include "midifile/smf_writer.h"

namespace {

// Times two separate paths, each on input built before its timing loop, so generating the data is
// not measured. The reading benchmark writes a file image in memory and walks it event by event,
// track after track. The export benchmark fills one document and encodes it again and again, as
// format 0 or format 1 by its argument.
constexpr int kTracks = 16;
// Divides evenly into 62500, so the tracks together hold exactly a million events.
constexpr int kEventsPerTrack = 1000000 / kTracks;

// 16 tracks of notes, controllers and pitch bends with running status and short deltas, a
// million channel events in all.
std::vector<std::uint8_t> GenerateFile() {
  auto file = kv::SmfCreate("", 1, kTracks, 480);
  for (int t = 0; t < kTracks; ++t) {
    kv::SmfTrack track = kv::SmfBeginTrack(*file);
    const auto channel = static_cast<std::uint8_t>(t & 0x0F);
    for (int i = 0; i < kEventsPerTrack; ++i) {
      const auto key = static_cast<std::uint8_t>(36 + i % 48);
      // Each round of four advances the track by 30 + 2 + 200 + 1 = 233 ticks. The delta of 200 is
      // above 127 and so takes two bytes in the file, while the others take one.
      switch (i % 4) {
        case 0: {
          const std::uint8_t on[] = {static_cast<std::uint8_t>(0x90 | channel), key, 100};
          kv::SmfWriteEvent(track, 30, on);
          break;
        }
        case 1: {
          const std::uint8_t bend[] = {static_cast<std::uint8_t>(0xE0 | channel), 0x00,
                                       static_cast<std::uint8_t>(i & 0x7F)};
          kv::SmfWriteEvent(track, 2, bend);
          break;
        }
        case 2: {
          const std::uint8_t cc[] = {static_cast<std::uint8_t>(0xB0 | channel), 0x07,
                                     static_cast<std::uint8_t>(i & 0x7F)};
          kv::SmfWriteEvent(track, 200, cc);
          break;
        }
        default: {
          // A Note On with velocity 0 counts as a release and shares its status byte with the Note
          // On that opens the next round, which is what running status needs.
          const std::uint8_t off[] = {static_cast<std::uint8_t>(0x90 | channel), key, 0};
          kv::SmfWriteEvent(track, 1, off);
          break;
        }
      }
    }
    kv::SmfWriteMeta(track, 0x2F, 0, {});
    kv::SmfEndTrack(track);
  }
  // A member of *file is not moved implicitly on return; without the move the whole image would be
  // copied.
  return std::move(file->image);
}

void BM_SmfReadEvents(benchmark::State& state) {
  auto opened = kv::SmfOpenBytes(GenerateFile());
  kv::SmfFile& file = *opened.file;
  std::int64_t events = 0;
  for (auto _ : state) {
    // Summing the deltas gives the decoded events a use, so the optimizer cannot drop the walk.
    std::uint64_t ticks = 0;
    for (int t = 0; t < file.trackCount; ++t) {
      auto track = kv::SmfOpenTrack(file, t);
      kv::SmfEvent e;
      // Any status other than kEvent ends the track, whether it is the normal end or an error.
      while (kv::SmfReadEvent(*track, e) == kv::SmfReadStatus::kEvent) {
        ticks += e.delta;
        ++events;
      }
    }
    benchmark::DoNotOptimize(ticks);
  }
  // The event count has grown over all iterations already, whereas the image size below is for one
  // pass and must be multiplied.
  state.SetItemsProcessed(events);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.image.size()));
  state.counters["file_bytes"] = static_cast<double>(file.image.size());
}
BENCHMARK(BM_SmfReadEvents)->Unit(benchmark::kMillisecond);

// 300 song positions over 100 patterns whose every cell of 16 x 4 steps holds a hit.
std::unique_ptr<kv::Document> FullSong() {
  auto doc = std::make_unique<kv::Document>();
  for (int l = 0; l < kv::kLines; ++l) {
    doc->kit.SetName(l, "Drum");
    doc->kit.SetKey(l, static_cast<std::int16_t>(35 + l));
  }
  doc->divisionsPerBeat = 16;
  doc->beatsPerMeasure = 4;
  doc->patternCount = kv::kMaxPatterns;
  // Velocities run from 1 to 127 and never reach 0: p + l + s = 127 wraps to 1.
  for (int p = 0; p < kv::kMaxPatterns; ++p)
    for (int l = 0; l < kv::kLines; ++l)
      for (int s = 0; s < kv::kMaxSteps; ++s) doc->store.Set(p, l, s, static_cast<std::uint8_t>(1 + (p + l + s) % 127));
  // Song entries number patterns from 1: position 99 holds 100 and position 100 starts again at 1.
  for (int i = 0; i < kv::kSongEntries; ++i)
    doc->songVector[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + i % 100);
  return doc;
}

void BM_ExportFullSong(benchmark::State& state) {
  const auto doc = FullSong();
  const int format = static_cast<int>(state.range(0));
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = format == 0 ? kv::EncodeFormat0Song(*doc) : kv::EncodeFormat1Song(*doc);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
  // One item is one pattern cell at one song position, so a pattern counts again each time the
  // song repeats it.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kv::kSongEntries * kv::kPatternBytes);
}
BENCHMARK(BM_ExportFullSong)->Arg(0)->Arg(1)->ArgName("format")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
