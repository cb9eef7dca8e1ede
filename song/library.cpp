#include "song/library.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "document/project_file.h"
#include "document/undo_history.h"
#include "pattern/relayout.h"
#include "platform/file_io.h"
#include "song/list_rows.h"

namespace kv {

namespace {

// What the engine can play and the recalculation can divide by: at least one step, at most the
// 64 of a pattern.
bool IsPlayableMeasure(int divisions, int beats) {
  return divisions > 0 && beats > 0 && divisions * beats <= kMaxSteps;
}

std::string UnplayableMeasureText(int divisions, int beats) {
  char text[160];
  std::snprintf(text, sizeof text,
                "This library cannot be used: its measure of %d divisions per beat and %d beats per measure "
                "holds no steps or more than %d.",
                divisions, beats, kMaxSteps);
  return text;
}

std::optional<std::vector<std::uint8_t>> ReadLibraryBytes(const std::string& path) {
  return ReadFileBytes(path, kMaxProjectFileBytes + 1);
}

}  // namespace

LibraryViewResult ViewLibraryBytes(Library& lib, std::span<const std::uint8_t> bytes, const std::string& path) {
  LibraryViewResult result;
  // A file the program wrote always holds the whole header; without it there are no values to show.
  if (bytes.size() > kMaxProjectFileBytes || bytes.size() < kProjectHeaderBytes) {
    result.message = kMessageNotProjectFile;
    return result;
  }
  // Read as Open reads, into a document of its own, so the working document is never touched.
  auto file = std::make_unique<Document>();
  const ProjectReadResult read = ReadProjectBytes(bytes, *file);
  if (!read.ok) {
    result.message = read.message;
    return result;
  }
  if (!IsPlayableMeasure(file->divisionsPerBeat, file->beatsPerMeasure)) {
    result.refusal = UnplayableMeasureText(file->divisionsPerBeat, file->beatsPerMeasure);
    return result;
  }
  lib.loaded = true;
  lib.path = path;
  lib.kitName = file->KitName();
  lib.tempo = file->tempo;
  lib.divisions = file->divisionsPerBeat;
  lib.beats = file->beatsPerMeasure;
  lib.patternCount = read.highestPattern + 1;
  // A pattern without records has no title in the file; it reads "Untitled" as in the document.
  for (int p = 0; p < kMaxPatterns; ++p) lib.names[p] = file->Title(p);
  result.ok = true;
  return result;
}

LibraryViewResult ViewLibraryFile(Library& lib, const std::string& path) {
  const auto bytes = ReadLibraryBytes(path);
  if (!bytes) {
    LibraryViewResult result;
    result.message = kMessageFileNotFound;
    return result;
  }
  return ViewLibraryBytes(lib, *bytes, path);
}

std::string LibraryRow(const Library& lib, int patternIndex) {
  return PatternListRow(patternIndex, lib.names[patternIndex]);
}

std::string LibraryTitle(const std::string& path) {
  return "Librarian - " + FileNameOf(path);
}

int LibraryRefusal(const Library& lib, const Document& doc) {
  if (!lib.loaded) return kMessageNoLibrary;
  if (doc.patternCount >= kMaxPatterns) return kMessageLibraryFull;
  return 0;
}

bool NeedsRecalculation(const Library& lib, const Document& doc) {
  return lib.divisions != doc.divisionsPerBeat || lib.beats != doc.beatsPerMeasure;
}

bool RecalculatePattern(Document& doc, int slot, int libraryDivisions, int libraryBeats) {
  if (slot < 0 || slot >= kMaxPatterns) return false;
  if (!IsPlayableMeasure(libraryDivisions, libraryBeats) ||
      !IsPlayableMeasure(doc.divisionsPerBeat, doc.beatsPerMeasure))
    return false;
  const int librarySteps = libraryDivisions * libraryBeats;
  const int documentSteps = doc.StepsPerPattern();
  for (int line = 0; line < kLines; ++line) {
    std::array<std::uint8_t, kMaxSteps> image{};
    for (int step = 0; step < kMaxSteps; ++step) image[step] = doc.store.Get(slot, line, step);
    const auto moved = RelayoutLine(image, librarySteps, documentSteps);
    for (int step = 0; step < kMaxSteps; ++step) doc.store.Set(slot, line, step, moved[step]);
  }
  return true;
}

LibraryCopyResult CopyLibraryPattern(Document& doc, const Library& lib, int selection) {
  LibraryCopyResult result;
  if (!lib.loaded || selection < 0 || selection >= lib.patternCount) return result;
  const int slot = doc.patternCount;
  if (slot < 0 || slot >= kMaxPatterns) {
    result.message = kMessageLibraryFull;
    return result;
  }
  const auto bytes = ReadLibraryBytes(lib.path);
  if (!bytes) {
    result.message = kMessageFileNotFound;
    return result;
  }
  if (bytes->size() > kMaxProjectFileBytes || bytes->size() < 2 || (*bytes)[0] != 'K' || (*bytes)[1] != 'V') {
    result.message = kMessageNotProjectFile;
    return result;
  }
  doc.store.ClearPattern(slot);
  for (const ProjectHitRecord& r : ReadProjectRecords(*bytes))
    if (r.pattern == selection) doc.store.Set(slot, r.line, r.step, r.loudness);
  result.ok = true;
  result.slot = slot;
  return result;
}

LibraryCopyResult ImportLibraryPattern(Document& doc, const Library& lib, int selection, bool recalculate) {
  // An audition may have left this very pattern in the free slot: emptied first, the step of Undo
  // holds every hit of the import, and undoing it leaves the slot empty as free slots must be.
  ClearAuditionSlot(doc, doc.patternCount);
  DocumentEdit edit(doc, "Import Pattern", kPartStore | kPartTitles | kPartCounters);
  const LibraryCopyResult copy = CopyLibraryPattern(doc, lib, selection);
  if (!copy.ok) return copy;
  if (recalculate) RecalculatePattern(doc, copy.slot, lib.divisions, lib.beats);
  doc.SetTitle(copy.slot, lib.names[selection]);
  ++doc.patternCount;
  ++doc.nextPatternNumber;
  doc.modified = true;
  return copy;
}

void ClearAuditionSlot(Document& doc, int slot) {
  if (slot >= doc.patternCount && slot >= 0 && slot < kMaxPatterns) doc.store.ClearPattern(slot);
}

std::int16_t AuditionTempo(const Library& lib) {
  return static_cast<std::int16_t>(std::clamp<int>(lib.tempo, kMinTempo, kMaxTempo));
}

}  // namespace kv
