// read_saved_file KIND PATH: reads a file the editor saved with the program's own reader of that
// kind (project, midi, kit, conversion, audio) and says what it holds. Exit 0 when the file reads
// whole as the kind it was saved as, 1 when it does not, 64 for bad usage.
#include <cstdio>
#include <filesystem>
#include <string>

#include "document/project_file.h"
#include "engine/audio_file.h"
#include "kit/kit_conversion.h"
#include "kit/kit_file.h"
#include "midifile/smf_reader.h"
#include "platform/file_io.h"

namespace {

// Returns the exit code, so a reader can print its reason and leave with one return statement.
int Fail(const std::string& why) {
  std::printf("%s\n", why.c_str());
  return 1;
}

// An error gives 0, so a missing file is reported by the size checks as one of 0 bytes.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// As File Open reads it, extension check included: a project saved under a name Open refuses is lost
// to the user.
int ReadProject(const std::string& path) {
  kv::Document doc;
  const kv::ProjectReadResult r = kv::ReadProjectFile(path, doc);
  if (!r.ok) return Fail("File Open refuses it with message " + std::to_string(r.message));
  // An ok result is not enough here: File Open can accept a project with a short header, cut bytes
  // or skipped records, but a file just saved must have none of these.
  if (!r.headerComplete || r.droppedBytes != 0 || r.skippedRecords != 0)
    return Fail("damaged project: header " + std::string(r.headerComplete ? "whole" : "cut short") + ", " +
                std::to_string(r.droppedBytes) + " bytes cut short, " + std::to_string(r.skippedRecords) +
                " records out of place");
  // The hits are counted from the records in the file, not from the document. If this second read
  // fails, the count is printed as 0 and the result is still success.
  const auto bytes = kv::ReadFileBytes(path, kv::kMaxProjectFileBytes);
  const std::size_t hits = bytes ? kv::ReadProjectRecords(*bytes).size() : 0;
  // Pattern numbers start at 0, so a highest pattern of 4 is printed as 5 patterns.
  std::printf("project: %d patterns, %zu hits, %d song positions, tempo %d\n", r.highestPattern + 1, hits,
              kv::SongLength(doc), doc.tempo);
  return 0;
}

// Every track to its end-of-track event, as the import walks it.
int ReadMidi(const std::string& path) {
  kv::SmfOpenResult opened = kv::SmfOpen(path);
  if (!opened.file) return Fail("not a MIDI file the import reads: " + kv::SmfErrorText(opened.error));
  // This refers into the open result, which must therefore outlive the track loop.
  kv::SmfFile& file = *opened.file;
  // Without the test for 0 tracks, the loop below would not run and an empty file would pass.
  if ((file.format != 0 && file.format != 1) || file.trackCount == 0)
    return Fail("header: format " + std::to_string(file.format) + ", " + std::to_string(file.trackCount) + " tracks");
  long events = 0;
  for (int n = 0; n < file.trackCount; ++n) {
    auto track = kv::SmfOpenTrack(file, n);
    if (!track) return Fail("track " + std::to_string(n) + " of " + std::to_string(file.trackCount) + " is missing");
    kv::SmfEvent event;
    bool ended = false;
    // The reader's kEnd stops the loop, but only an end-of-track event sets the flag, so a track
    // that runs out without one is refused. That event is counted too: three notes and their end
    // make 4 events.
    for (;;) {
      const kv::SmfReadStatus status = kv::SmfReadEvent(*track, event);
      if (status == kv::SmfReadStatus::kError)
        return Fail("track " + std::to_string(n) + ": " + kv::SmfErrorText(kv::SmfReadError(*track)));
      if (status == kv::SmfReadStatus::kEnd) break;
      ++events;
      if (event.kind == kv::kSmfMetaEvent && event.status == kv::kSmfMetaEndOfTrack) ended = true;
    }
    if (!ended) return Fail("track " + std::to_string(n) + " has no end-of-track event");
  }
  std::printf("midi: format %d, %d tracks, %ld events\n", file.format, file.trackCount, events);
  return 0;
}

int ReadKit(const std::string& path) {
  // The size must match exactly, because a success from ReadKitFile is taken below only to mean
  // that the file could be opened.
  if (SizeOf(path) != static_cast<std::uintmax_t>(kv::kKitBytes))
    return Fail("kit file of " + std::to_string(SizeOf(path)) + " bytes");
  kv::DrumKit kit;
  if (!kv::ReadKitFile(path, kit)) return Fail("the kit reader cannot open it");
  std::printf("kit: first line %s\n", kit.Name(0).c_str());
  return 0;
}

int ReadConversion(const std::string& path) {
  if (SizeOf(path) != kv::kConversionFileBytes)
    return Fail("conversion file of " + std::to_string(SizeOf(path)) + " bytes");
  kv::ConversionState state;
  // The loader's result is compared with the full file size, so a load that stops early counts as
  // a failure even if part of the state was filled.
  if (kv::LoadConversionFile(state, path) != kv::kConversionFileBytes) return Fail("the conversion reader stops short");
  std::printf("conversion: to %s\n", state.DestinationKitName().c_str());
  return 0;
}

int ReadAudio(const std::string& path) {
  // The limit is 2^31 bytes, or 2 GiB.
  const auto bytes = kv::ReadFileBytes(path, std::size_t{1} << 31);
  if (!bytes) return Fail("cannot read the file");
  kv::DecodedAudio audio;
  if (!kv::DecodeAudio(*bytes, audio)) return Fail("not audio libsndfile reads whole");
  // Only stereo passes, which the frame count below relies on.
  if (audio.channels != 2 || audio.samples.empty())
    return Fail("audio of " + std::to_string(audio.channels) + " channels, " + std::to_string(audio.samples.size()) +
                " samples");
  // A frame holds one sample for each of the two channels, so 88200 samples are 44100 frames.
  std::printf("audio: %d Hz, %zu frames\n", audio.sampleRate, audio.samples.size() / 2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name counts as an argument, hence 3. The separate code 64 lets a caller tell a
  // wrong call from a bad file.
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_saved_file project|midi|kit|conversion|audio PATH\n");
    return 64;
  }
  const std::string kind = argv[1];
  const std::string path = argv[2];
  if (kind == "project") return ReadProject(path);
  if (kind == "midi") return ReadMidi(path);
  if (kind == "kit") return ReadKit(path);
  if (kind == "conversion") return ReadConversion(path);
  if (kind == "audio") return ReadAudio(path);
  // An unknown kind ends with 1, not 64, and the path is never opened.
  return Fail("no save dialog of the editor writes a file of kind " + kind);
}
