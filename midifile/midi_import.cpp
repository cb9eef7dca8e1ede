#include "midifile/midi_import.h"

#include <algorithm>
#include <array>

#include "document/messages.h"
#include "document/undo_history.h"
#include "midifile/smf_reader.h"
#include "platform/file_io.h"

namespace kv {

namespace {

constexpr int kImportDivisions = 16;
constexpr int kMinTempo = 8;
constexpr int kMaxTempo = 350;
constexpr std::uint8_t kNoteOn = 0x90;

ImportResult Failure(int message, const Document& doc) {
  ImportResult r;
  r.message = message;
  r.text = MessageText(message, doc.patternCount);
  return r;
}

ImportResult Failure(std::string text) {
  ImportResult r;
  r.text = std::move(text);
  return r;
}

// What the import builds before anything of the document changes.
struct Staging {
  std::vector<std::array<std::uint8_t, kPatternBytes>> patterns;  // the N target patterns, in order
  int tempo = 0;
  int beats = 0;
  // Line of every MIDI key for this import: the kit's key map, then the answers given.
  std::array<std::uint8_t, 128> lineOfKey{};
};

int TempoOf(std::span<const std::uint8_t> data) {
  const std::uint32_t micros = (static_cast<std::uint32_t>(data[0]) << 16) | (data[1] << 8) | data[2];
  if (micros == 0) return 0;
  return static_cast<int>(std::clamp<std::uint32_t>(60000000u / micros, kMinTempo, kMaxTempo));
}

// One track into the staged patterns. Every track starts again at the first target pattern, so the
// notes of all tracks merge. Positions come from the track's absolute tick count, rounded to the
// nearest sixteenth of a beat (halves up): rounding every delta on its own would lose the small
// deltas between controller events and land later notes early.
std::optional<std::string> ImportTrack(SmfTrack& track, int trackNumber, const ImportSettings& settings,
                                       std::int64_t division, Staging& staged, const UnknownKeyFn& ask) {
  const auto n = static_cast<std::int64_t>(staged.patterns.size());
  const std::uint8_t wanted = static_cast<std::uint8_t>(kNoteOn + settings.channel - 1);
  std::uint64_t tick = 0;
  std::int64_t consumed = 0;  // steps of the measures already skipped or filled
  std::int64_t skipped = 0;
  std::int64_t filled = 0;
  SmfEvent event;
  while (filled <= n - 1) {
    const SmfReadStatus status = SmfReadEvent(track, event);
    if (status == SmfReadStatus::kEnd) break;
    if (status == SmfReadStatus::kError)
      return "track " + std::to_string(trackNumber + 1) + ", byte " + std::to_string(track.eventStart) + ": " +
             SmfErrorText(SmfReadError(track));
    tick += event.delta;
    const std::int64_t measure = std::int64_t{kImportDivisions} * staged.beats;
    const auto absolute = static_cast<std::int64_t>(
        (kImportDivisions * tick + static_cast<std::uint64_t>(division / 2)) / static_cast<std::uint64_t>(division));
    std::int64_t step = absolute - consumed;

    // The measures that end before this event are counted with the length they had, for every kind
    // of event: a time signature at a measure's start then changes only the measures after it.
    // Whole measures are counted by division: a delta may span millions of them.
    if (skipped < settings.from - 1 && step >= measure) {
      const std::int64_t whole = std::min<std::int64_t>(settings.from - 1 - skipped, step / measure);
      skipped += whole;
      consumed += whole * measure;
      step -= whole * measure;
    }
    if (skipped == settings.from - 1 && step >= measure) {
      const std::int64_t whole = step / measure;
      filled += whole;
      consumed += whole * measure;
      step -= whole * measure;
    }
    if (filled > n - 1) break;

    if (event.kind == kSmfChannelEvent) {
      if (skipped < settings.from - 1) continue;  // before the range
      if (event.status != wanted || event.length < 2 || event.data[1] == 0) continue;
      const std::uint8_t key = event.data[0];
      std::uint8_t line = staged.lineOfKey[key];
      if (line == kNoLine) {
        line = ask ? ask(key) : kDroppedKey;
        if (line >= kLines) line = kDroppedKey;
        staged.lineOfKey[key] = line;
      }
      if (line == kDroppedKey) continue;
      staged.patterns[static_cast<std::size_t>(filled)]
                     [static_cast<std::size_t>(line) * kMaxSteps + static_cast<std::size_t>(step)] = event.data[1];
    } else if (event.kind == kSmfMetaEvent) {
      if (event.status == kSmfMetaTempo && event.length >= 3) {
        if (const int tempo = TempoOf(event.Data()); tempo != 0) staged.tempo = tempo;
      } else if (event.status == kSmfMetaTimeSignature && event.length >= 1) {
        staged.beats = event.data[0] == 3 ? 3 : 4;
      }
    }
  }
  return std::nullopt;
}

void Commit(const Staging& staged, const ImportSettings& settings, Document& doc) {
  // The whole import, its closing purge with it, is one step of Undo.
  DocumentEdit edit(doc, "Import MIDI file", kPartAll);
  const int first = settings.append ? doc.patternCount : 0;
  if (!settings.append) ClearDocument(doc);
  doc.divisionsPerBeat = kImportDivisions;
  doc.tempo = static_cast<std::int16_t>(staged.tempo);
  doc.beatsPerMeasure = static_cast<std::int16_t>(staged.beats);
  for (std::size_t r = 0; r < staged.patterns.size(); ++r) {
    const int index = first + static_cast<int>(r);
    const std::size_t base = PatternStore::Offset(index, 0, 0);
    for (std::size_t i = 0; i < kPatternBytes; ++i) doc.store.SetByteAt(base + i, staged.patterns[r][i]);
    doc.SetTitle(index, kUntitled);
  }
  doc.patternCount = first + static_cast<int>(staged.patterns.size());
  doc.nextPatternNumber = doc.patternCount + 1;
  RebuildKeyMap(doc);
  doc.modified = true;
}

ImportResult Import(SmfOpenResult opened, const ImportSettings& settings, Document& doc, const UnknownKeyFn& ask) {
  if (const int message = CheckImportSettings(settings, doc.patternCount); message != 0) return Failure(message, doc);
  if (settings.from < 1) return Failure("measures are counted from 1");
  if (!opened.file) {
    ImportResult failure = opened.error == SmfError::kCannotOpen || opened.error == SmfError::kNotMidi
                               ? Failure(1, doc)
                               : Failure(SmfErrorText(opened.error));
    failure.openError = opened.error;
    return failure;
  }
  if (settings.append && doc.divisionsPerBeat < kImportDivisions) return Failure(24, doc);
  SmfFile& file = *opened.file;
  if (file.division < 0) return Failure("the file counts time in time-code frames, not in ticks per beat");
  if (file.division == 0) return Failure("the file's header gives 0 ticks per beat");

  Staging staged;
  staged.patterns.assign(static_cast<std::size_t>(settings.to - settings.from + 1), {});
  staged.tempo = std::clamp<int>(doc.tempo, kMinTempo, kMaxTempo);
  staged.beats = doc.beatsPerMeasure == 3 ? 3 : 4;
  for (int key = 0; key < 128; ++key) staged.lineOfKey[static_cast<std::size_t>(key)] = doc.LineForKey(key);

  for (int t = 0; t < file.trackCount; ++t) {
    auto track = SmfOpenTrack(file, t);
    if (!track) break;  // the header promises more tracks than the file holds
    if (auto error = ImportTrack(*track, t, settings, file.division, staged, ask)) return Failure(std::move(*error));
    SmfEndTrack(*track);
  }
  SmfClose(std::move(opened.file));

  Commit(staged, settings, doc);
  ImportResult result;
  result.ok = true;
  result.patternCount = doc.patternCount;
  return result;
}

}  // namespace

int CheckImportSettings(const ImportSettings& settings, int patternCount) {
  const long long measures = static_cast<long long>(settings.to) - settings.from + 1;
  if (measures < 1) return 14;
  if (measures > kMaxPatterns - patternCount) return 23;
  if (settings.channel < 1 || settings.channel > 16) return 15;
  return 0;
}

ImportResult ImportMidiBytes(std::vector<std::uint8_t> bytes, const ImportSettings& settings, Document& doc,
                             const UnknownKeyFn& askUnknownKey) {
  return Import(SmfOpenBytes(std::move(bytes)), settings, doc, askUnknownKey);
}

ImportResult ImportMidiFile(const std::string& path, const ImportSettings& settings, Document& doc,
                            const UnknownKeyFn& askUnknownKey) {
  return Import(SmfOpen(path), settings, doc, askUnknownKey);
}

ImportResult RunMidiImport(const std::string& path, Document& doc, ImportQuestions& questions) {
  const std::optional<ImportSettings> settings = questions.AskSettings(FileNameOf(path), doc.patternCount);
  if (!settings) {
    ImportResult r;
    r.cancelled = true;
    return r;
  }
  return ImportMidiFile(path, *settings, doc, [&](int key) { return questions.AskUnknownKey(key); });
}

}  // namespace kv
