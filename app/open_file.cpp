/*
 * Takes a path from outside and routes it by extension to the project reader, the MIDI import or
 * the kit window. For a project, OpenProjectAt reads the file first and only then lets
 * ShowOpenedProject rebuild the frame around the document, so a failed read leaves the windows as
 * they were. NsmSession calls ShowOpenedProject directly, which keeps its project out of the
 * recent files.
 */
#include "app/open_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QString>

#include "app/control_bar.h"
#include "app/file_commands.h"
#include "app/frame_window.h"
#include "app/show_message.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "kit/kit_window.h"
#include "midifile/midi_import_commands.h"
#include "platform/file_io.h"
#include "platform/message_box.h"

namespace kv {

namespace {

// Keeps the dot and takes only the last extension: "Song.KVP" gives ".kvp", "a.mid.kbr" gives
// ".kbr". A name without one gives an empty string, which KindOfFile maps to Other.
std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

FileKind KindOfFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".kvp") return FileKind::Project;
  if (ext == ".mid" || ext == ".midi" || ext == ".smf") return FileKind::MidiFile;
  if (ext == ".kbr") return FileKind::Kit;
  return FileKind::Other;
}

std::string NotOpenableText(const std::string& path) {
  return FileNameOf(path) +
         " cannot be opened: Kelvorama Professional opens projects (.kvp), MIDI files (.mid, .midi, .smf) and drum "
         "kits (.kbr).";
}

// Each failure has already been shown to the user when false is returned.
bool OpenProjectAt(FrameWindow& frame, const std::string& file) {
  Document& doc = frame.doc();
  if (!HasProjectExtension(file)) {
    ShowMessage(doc, 16);
    return false;
  }
  const ProjectReadResult result = ReadProjectFile(file, doc);
  if (!result.ok) {
    ShowMessage(doc, result.message);
    return false;
  }
  ShowOpenedProject(frame, result, file);
  frame.RememberRecentFile(file);
  return true;
}

// The old pattern windows close before ApplyOpenedProject. The tempo field is set after it, since
// it takes its value from the document.
void ShowOpenedProject(FrameWindow& frame, const ProjectReadResult& read, const std::string& path) {
  Document& doc = frame.doc();
  frame.CloseAllPatternWindows();
  ApplyOpenedProject(doc, read, path);
  frame.SetFrameCaption();
  frame.controlBar()->SetTempoField(doc.tempo);
  frame.OpenPatternWindow(1);
  frame.SendToToolWindow(frame.kitWindow, cmd::Refill);
  frame.SendToToolWindow(frame.patternListWindow, cmd::Refill);
  frame.BringUpPatternList();
}

void OpenFileOfAnyKind(FrameWindow& frame, const std::string& given) {
  // The recent files keep whole paths, whatever folder the program was started in.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
  // When no absolute path can be formed, the name is used as given. Otherwise "songs/../a.kvp"
  // started from /home/u becomes "/home/u/a.kvp".
  const std::string path = ec ? given : absolute.lexically_normal().string();
  switch (KindOfFile(path)) {
    case FileKind::Project:
      // The guard is asked first, so a refused open never raises the question about saving
      // changes.
      if (frame.CommandAllowed(cmd::FileOpen) && AskSaveChanges(frame)) OpenProjectAt(frame, path);
      break;
    case FileKind::MidiFile:
      if (AskSaveChanges(frame)) ImportMidiFileAt(frame, path);
      break;
    case FileKind::Kit:
      // Without a KitWindow the cast gives null and the file is ignored.
      if (auto* kit = qobject_cast<KitWindow*>(frame.kitWindow)) kit->LoadFrom(path);
      break;
    case FileKind::Other:
      ShowMessageBox(&frame, QString::fromStdString(NotOpenableText(path)), "Kelvorama Professional", BoxButtons::Ok,
                     BoxIcon::Exclamation);
      break;
  }
}

}  // namespace kv
