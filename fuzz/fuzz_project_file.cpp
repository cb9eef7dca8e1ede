// The project-file reader as File Open and the librarian use it, on any bytes: a file that is not
// ours leaves the document as it was; a file that is ours gives a document the program can work
// with, that saves and reads back to the same bytes, and whose song exports to a MIDI file our own
// reader reads to its end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "fuzz/fuzz_support.h"
#include "midifile/midi_export.h"
#include "midifile/smf_reader.h"
#include "song/library.h"

namespace {

using kvfuzz::Bytes;

const std::array<char, kv::kTitleBytes>& UntitledField() {
  static const auto field = [] {
    kv::Document d;
    return d.patternNames[0];
  }();
  return field;
}

bool PatternHasHits(const kv::Document& doc, int pattern) {
  return !kvfuzz::PatternsEmpty(doc, pattern, pattern + 1);
}

// Our own writer's output must read to the end of every track without an error.
void CheckReadsBack(Bytes smf) {
  auto opened = kv::SmfOpenBytes(std::move(smf));
  KV_FUZZ_CHECK(opened.file != nullptr);
  for (int t = 0;; ++t) {
    auto track = kv::SmfOpenTrack(*opened.file, t);
    if (!track) {
      KV_FUZZ_CHECK(t == opened.file->trackCount);
      break;
    }
    kv::SmfEvent event;
    kv::SmfReadStatus status;
    while ((status = kv::SmfReadEvent(*track, event)) == kv::SmfReadStatus::kEvent) {
    }
    KV_FUZZ_CHECK(status == kv::SmfReadStatus::kEnd);
    KV_FUZZ_CHECK((track->flags & kv::kSmfEndOfTrackRead) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  kv::Document* doc = &kvfuzz::FreshDocument(0);
  kvfuzz::FillWorkingDocument(*doc);
  const bool ours = size >= 2 && data[0] == 'K' && data[1] == 'V';
  static kvfuzz::DocumentImage before;
  static kvfuzz::DocumentImage after;
  if (!ours) kvfuzz::TakeImage(*doc, before);

  const kv::ProjectReadResult read = kv::ReadProjectBytes(bytes, *doc);
  if (!ours) {
    KV_FUZZ_CHECK(!read.ok && read.message == 18);
    kvfuzz::TakeImage(*doc, after);
    KV_FUZZ_CHECK(after == before);
    return 0;
  }
  KV_FUZZ_CHECK(read.ok && read.message == 0);
  KV_FUZZ_CHECK(read.highestPattern >= 0 && read.highestPattern < kv::kMaxPatterns);
  KV_FUZZ_CHECK(read.headerComplete == (size >= kv::kProjectHeaderBytes));
  KV_FUZZ_CHECK(read.droppedBytes < kv::kProjectRecordBytes + kv::kTitleBytes);
  kv::ApplyOpenedProject(*doc, read, "/music/FUZZ.KVP");
  KV_FUZZ_CHECK(kvfuzz::StoreHoldsOnlyDataBytes(*doc));
  KV_FUZZ_CHECK(kvfuzz::PatternsEmpty(*doc, read.highestPattern + 1, kv::kMaxPatterns));
  for (int p = read.highestPattern + 1; p < kv::kMaxPatterns; ++p)
    KV_FUZZ_CHECK(doc->patternNames[static_cast<std::size_t>(p)] == UntitledField());
  for (const auto& title : doc->patternNames) KV_FUZZ_CHECK(std::memchr(title.data(), 0, title.size()) != nullptr);
  KV_FUZZ_CHECK(std::memchr(doc->kitName.data(), 0, doc->kitName.size()) != nullptr);

  // The records the librarian copies from are the ones Open stored, in the same order.
  {
    kv::Document* replay = &kvfuzz::FreshDocument(1);
    for (const kv::ProjectHitRecord& r : kv::ReadProjectRecords(bytes)) {
      KV_FUZZ_CHECK(r.pattern <= read.highestPattern && r.line < kv::kLines && r.step < kv::kMaxSteps);
      replay->store.Set(r.pattern, r.line, r.step, r.loudness);
    }
    KV_FUZZ_CHECK(std::memcmp(replay->store.Data(), doc->store.Data(), kv::kStoreBytes) == 0);
  }

  // Saved and opened again, the document writes the same bytes: nothing read is lost on the way
  // except what the format cannot hold (patterns without hits).
  const Bytes saved = kv::EncodeProjectFile(*doc);
  {
    kv::Document* again = &kvfuzz::FreshDocument(2);
    const kv::ProjectReadResult reread = kv::ReadProjectBytes(saved, *again);
    KV_FUZZ_CHECK(reread.ok && reread.headerComplete && reread.skippedRecords == 0 && reread.droppedBytes == 0);
    kv::ApplyOpenedProject(*again, reread, "/music/AGAIN.KVP");
    KV_FUZZ_CHECK(kv::EncodeProjectFile(*again) == saved);
    KV_FUZZ_CHECK(std::memcmp(again->store.Data(), doc->store.Data(), kv::kStoreBytes) == 0);
    for (int p = 0; p < kv::kMaxPatterns; ++p)
      if (PatternHasHits(*doc, p))
        KV_FUZZ_CHECK(again->patternNames[static_cast<std::size_t>(p)] ==
                      doc->patternNames[static_cast<std::size_t>(p)]);
  }

  // The librarian reads the same format into a document of its own.
  kv::Library lib;
  const kv::LibraryViewResult view = kv::ViewLibraryBytes(lib, bytes, "/music/FUZZ.KVP");
  KV_FUZZ_CHECK(view.ok == lib.loaded);
  if (view.ok) {
    KV_FUZZ_CHECK(lib.patternCount == read.highestPattern + 1);
    for (int p = 0; p < kv::kMaxPatterns; ++p) KV_FUZZ_CHECK(lib.names[static_cast<std::size_t>(p)] == doc->Title(p));
    KV_FUZZ_CHECK(kv::RecalculatePattern(*doc, 0, lib.divisions, lib.beats) ==
                  (doc->divisionsPerBeat > 0 && doc->beatsPerMeasure > 0 && doc->StepsPerPattern() <= kv::kMaxSteps));
    KV_FUZZ_CHECK(kvfuzz::StoreHoldsOnlyDataBytes(*doc));
  } else {
    KV_FUZZ_CHECK(view.message != 0 || !view.refusal.empty());
  }

  // Whatever the file held, the song exports to files our reader accepts.
  if (kv::SongLength(*doc) > 0) {
    CheckReadsBack(kv::EncodeFormat0Song(*doc));
    CheckReadsBack(kv::EncodeFormat1Song(*doc));
  }
  return 0;
}
