// The Standard MIDI File reader on any bytes: every event it hands out lies inside its track's
// bytes, every read makes progress, an error is repeated by every further read, and a rewind or
// opening the tracks in another order reads the same events again.
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "midifile/smf_reader.h"

namespace {

struct Seen {
  std::uint8_t kind;
  std::uint32_t delta;
  std::uint8_t status;
  std::vector<std::uint8_t> data;
  bool operator==(const Seen&) const = default;
};

struct TrackRun {
  std::vector<Seen> events;
  kv::SmfReadStatus last = kv::SmfReadStatus::kEnd;
  kv::SmfError error = kv::SmfError::kNone;
};

TrackRun ReadTrack(kv::SmfTrack& track) {
  TrackRun run;
  const kv::SmfFile& file = *track.file;
  const std::uint8_t* image = file.image.data();
  KV_FUZZ_CHECK(track.chunkStart + 8 <= track.chunkEnd && track.chunkEnd <= file.image.size());
  kv::SmfEvent event;
  for (;;) {
    const std::size_t from = track.position;
    run.last = kv::SmfReadEvent(track, event);
    if (run.last != kv::SmfReadStatus::kEvent) break;
    KV_FUZZ_CHECK(track.position > from && track.position <= track.chunkEnd);
    KV_FUZZ_CHECK(track.eventStart == from);
    if (event.kind == kv::kSmfChannelEvent) {
      KV_FUZZ_CHECK(event.data == track.eventData.data() && event.length <= track.eventData.size());
      for (std::uint32_t i = 0; i < event.length; ++i) KV_FUZZ_CHECK(event.data[i] < 0x80);
      KV_FUZZ_CHECK(event.status >= 0x80);
    } else {
      KV_FUZZ_CHECK(event.kind == kv::kSmfMetaEvent || event.kind == kv::kSmfSysExEvent);
      KV_FUZZ_CHECK(event.length == 0 || (event.data >= image + track.chunkStart + 8 &&
                                          event.data + event.length <= image + track.chunkEnd));
    }
    Seen seen{event.kind, event.delta, event.status, {}};
    seen.data.assign(event.data, event.data + event.length);
    run.events.push_back(std::move(seen));
  }
  if (run.last == kv::SmfReadStatus::kError) {
    run.error = kv::SmfReadError(track);
    KV_FUZZ_CHECK(run.error != kv::SmfError::kNone);
    KV_FUZZ_CHECK(!kv::SmfErrorText(run.error).empty());
    KV_FUZZ_CHECK(kv::SmfReadEvent(track, event) == kv::SmfReadStatus::kError);
    KV_FUZZ_CHECK(kv::SmfReadError(track) == run.error);
  } else {
    KV_FUZZ_CHECK(kv::SmfReadError(track) == kv::SmfError::kNone);
    KV_FUZZ_CHECK(kv::SmfReadEvent(track, event) == kv::SmfReadStatus::kEnd);
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::SmfOpenResult opened = kv::SmfOpenBytes(kvfuzz::Bytes(data, data + size));
  if (!opened.file) {
    KV_FUZZ_CHECK(opened.error != kv::SmfError::kNone);
    KV_FUZZ_CHECK(!kv::SmfErrorText(opened.error).empty());
    return 0;
  }
  KV_FUZZ_CHECK(opened.error == kv::SmfError::kNone);
  kv::SmfFile& file = *opened.file;
  KV_FUZZ_CHECK(file.firstChunk <= file.image.size());
  // Every chunk takes at least its 8 header bytes, so there cannot be more tracks than this.
  const int mostTracks = static_cast<int>(file.image.size() / 8) + 1;
  std::vector<std::pair<std::size_t, TrackRun>> runs;  // chunk offset and events of each track
  for (int t = 0; t <= mostTracks; ++t) {
    auto track = kv::SmfOpenTrack(file, t);
    if (!track) break;
    KV_FUZZ_CHECK(t < mostTracks);
    TrackRun first = ReadTrack(*track);
    kv::SmfRewindTrack(*track);
    const TrackRun second = ReadTrack(*track);
    KV_FUZZ_CHECK(first.events == second.events && first.last == second.last && first.error == second.error);
    runs.emplace_back(track->chunkStart, std::move(first));
    kv::SmfEndTrack(*track);
  }
  // Opened in any order, a track is the same chunk with the same events.
  for (std::size_t i = runs.size(); i-- > 0;) {
    auto track = kv::SmfOpenTrack(file, static_cast<int>(i));
    KV_FUZZ_CHECK(track && track->chunkStart == runs[i].first);
    const TrackRun again = ReadTrack(*track);
    KV_FUZZ_CHECK(again.events == runs[i].second.events && again.error == runs[i].second.error);
  }
  KV_FUZZ_CHECK(kv::SmfClose(std::move(opened.file)));
  return 0;
}
