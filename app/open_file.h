// A file handed to the program from outside its own dialogs: named on the command line, dropped on
// the frame or any window in it, or chosen among the recent files. A project opens as File Open
// opens it, a MIDI file starts the import, a kit file becomes the kit.
#pragma once

#include <string>

#include "document/project_file.h"

namespace kv {

class FrameWindow;

enum class FileKind { Project, MidiFile, Kit, Other };

// By the name's extension, without regard to case: .kvp, .mid/.midi/.smf, .kbr.
FileKind KindOfFile(const std::string& path);

// File Open once the file is chosen: the same checks and messages, nothing changed on a failure.
// On success the project heads the recent files. The save-changes question is the caller's.
bool OpenProjectAt(FrameWindow& frame, const std::string& path);

// The second half of File Open, once `read` has put a project into the document: the document
// becomes the file at `path` (none when empty) and the frame shows it as File Open leaves it.
void ShowOpenedProject(FrameWindow& frame, const ProjectReadResult& read, const std::string& path);

// Opens `path` as its kind is opened, asking to save changes first where File Open or the import
// would. Any other kind of file is refused with a message that says what the program opens.
void OpenFileOfAnyKind(FrameWindow& frame, const std::string& path);

// The text shown for a file the program does not open.
std::string NotOpenableText(const std::string& path);

}  // namespace kv
