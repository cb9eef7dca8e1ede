// Measures of a Standard MIDI File as patterns: every measure of the chosen range becomes one
// pattern at 16 divisions per beat, every Note On of the chosen channel a hit on the line whose key
// it plays, with its velocity as loudness. The routine asks its questions (the settings, keys the
// kit lacks) through ImportQuestions, so the dialogs and kvtool are thin layers over it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "midifile/smf_file.h"

namespace kv {

struct ImportSettings {
  int from = 1;  // first measure of the file, counted from 1
  int to = 1;    // last measure
  int channel = 10;
  bool append = false;  // fill the free patterns after the ones in use, else replace the document
};

// The checks of the settings dialog, in its order: 14 when no measure is asked for, 23 when the
// measures do not fit the free patterns (100 - patternCount, whether appending or not), 15 for a
// channel outside 1 to 16; 0 when the settings are good.
int CheckImportSettings(const ImportSettings& settings, int patternCount);

// The answer for a key the kit lacks: the line (0 to 24) its notes go to, or kDroppedKey to ignore
// them. Asked once per key; the answer holds until the end of the import.
using UnknownKeyFn = std::function<std::uint8_t(int key)>;

class ImportQuestions {
 public:
  virtual ~ImportQuestions() = default;
  // The settings for the file named `fileName`, or nullopt when the user cancels. A dialog shows
  // CheckImportSettings' message and stays open until the settings pass.
  virtual std::optional<ImportSettings> AskSettings(const std::string& fileName, int patternCount) = 0;
  virtual std::uint8_t AskUnknownKey(int key) = 0;
};

struct ImportResult {
  bool ok = false;
  bool cancelled = false;  // the user cancelled the settings; nothing else happened
  int message = 0;         // the numbered message of a failure that has one (1, 14, 15, 23, 24)
  std::string text;        // on failure, what to tell the user (the message's text, or the reason)
  // Why the file could not be opened as a Standard MIDI File (kNone when it could): the dialog
  // keeps its numbered message for a file that is missing or no MIDI file, a tool says which.
  SmfError openError = SmfError::kNone;
  int patternCount = 0;  // on success, the patterns in use after the closing purge
};

// The import of the file's bytes or of the file at `path` with settings already chosen. On success
// the document holds the imported patterns, the tempo and beats of the file, 16 divisions per beat,
// its empty patterns purged, the key map rebuilt from the kit, and it is modified; a replacing import
// also leaves it untitled with an empty song. On any failure the document is exactly as it was.
ImportResult ImportMidiBytes(std::vector<std::uint8_t> bytes, const ImportSettings& settings, Document& doc,
                             const UnknownKeyFn& askUnknownKey);
ImportResult ImportMidiFile(const std::string& path, const ImportSettings& settings, Document& doc,
                            const UnknownKeyFn& askUnknownKey);

// Command 110 once the file is chosen: asks the settings, then imports.
ImportResult RunMidiImport(const std::string& path, Document& doc, ImportQuestions& questions);

}  // namespace kv
