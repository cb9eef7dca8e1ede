// "IMPORT": the measures to import, the channel whose notes are wanted, and whether they are appended
// after the patterns in use or replace the document.
#pragma once

#include <optional>
#include <string>

#include "document/document.h"
#include "midifile/midi_import.h"

namespace kv {

class FrameServices;

inline constexpr int kImportFileNameText = 5500;
inline constexpr int kImportFromField = 5502;
inline constexpr int kImportChannelField = 5503;
inline constexpr int kImportToField = 5505;
inline constexpr int kImportAppendBox = 5506;

// Shown when the settings pass the numbered checks but the first measure is below 1.
inline constexpr char kImportFromRefusal[] = "The measures of a file are counted from 1.";

// Runs the dialog modally for the file named `fileName`. OK answers the settings once they pass the
// checks (messages 14, 23, 15, then a first measure below 1); on a failed check the message shows
// and the dialog stays open. Cancel answers nullopt.
std::optional<ImportSettings> RunImportSettingsDialog(FrameServices& frame, const std::string& fileName);

}  // namespace kv
