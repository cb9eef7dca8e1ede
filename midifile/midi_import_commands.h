// Command 110, "Import MIDI file...": the save-changes question, "Import a MidiFile", "IMPORT",
// "MIDINONSO" for every key the kit lacks, the import itself, then the frame brought up to date
// (windows, caption, tempo field, purge, pattern list).
#pragma once

#include <string>

#include "platform/file_dialog.h"

namespace kv {

class FrameServices;

// "Import a MidiFile": its title, filter and default extension; the file must exist.
FileDialogOptions MidiFileImportOptions();

// On any failure the document, its windows and its file name stay as they were and the user is told
// why: messages 1 and 24, or the reason a damaged file cannot be read.
void ImportMidiFileCommand(FrameServices& frame);

// The import of the file at `path` once it is chosen (the settings dialog on): the file dialog's
// answer, a file dropped on the frame or named on the command line. The save-changes question is
// the caller's.
void ImportMidiFileAt(FrameServices& frame, const std::string& path);

}  // namespace kv
