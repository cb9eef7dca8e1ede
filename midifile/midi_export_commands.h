// The frame's commands that export the song: 106 and 112 write a format 0 or format 1 Standard MIDI
// File chosen in "Save MIDI File", 108 puts the format 0 image on the clipboard after "SAVECLIP".
// The dispatcher has checked that the song is not empty (message 6) before calling them.
#pragma once

#include "platform/file_dialog.h"

namespace kv {

class FrameServices;

// The clipboard formats of the song image: the name other programs of the system ask for, and the
// MIME type that desktop programs paste.
inline constexpr char kSmfClipboardFormat[] = "Standard MIDI FIle";
inline constexpr char kSmfMimeType[] = "audio/midi";

// "Save MIDI File": its title, filter, default extension and overwrite question.
FileDialogOptions MidiFileSaveOptions();

// 106 (format 0) and 112 (format 1). A file that cannot be written shows message 1; an old file of
// that name stays whole.
void SaveMidiFileCommand(FrameServices& frame, int format);

// 108. Message 7 when the block cannot be had; the clipboard then keeps what it held.
void CopySongCommand(FrameServices& frame);

}  // namespace kv
