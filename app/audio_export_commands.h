// "Save &Audio...": the song rendered by the built-in synthesizer into a WAV file, with a progress
// dialog whose Cancel leaves no file behind (an existing file of that name stays as it was).
#pragma once

#include "platform/file_dialog.h"

namespace kv {

class FrameWindow;

// The save dialog of the audio file.
FileDialogOptions AudioFileSaveOptions();

// The command; the dispatcher has checked that the song is not empty (message 6 otherwise). The
// render runs on a thread of its own from a copy of the document; the UI thread shows its progress.
void SaveAudioCommand(FrameWindow& frame);

}  // namespace kv
