// The frame's one switch over the command numbers: menus, control-bar buttons and the numbers other
// windows send. Each case checks the command's preconditions and hands over to the owning routine.
#include <QMdiSubWindow>

#include "app/about_dialog.h"
#include "app/audio_export_commands.h"
#include "app/control_bar.h"
#include "app/file_commands.h"
#include "app/frame_window.h"
#include "app/show_message.h"
#include "app/undo_commands.h"
#include "document/commands.h"
#include "engine_ui/engine_ui.h"
#include "midifile/midi_export_commands.h"
#include "midifile/midi_import_commands.h"
#include "pattern/pattern_commands.h"
#include "pattern/pattern_ops.h"
#include "pattern/pattern_window.h"
#include "platform/help_browser.h"
#include "platform/modality.h"

namespace kv {

namespace {

void KitChanged(FrameWindow& frame) {
  for (int i = 0; i < frame.doc().patternCount; ++i)
    if (PatternWindow* w = frame.PatternWindowAt(i)) w->InvalidateNameColumn();
}

}  // namespace

void FrameWindow::DispatchCommand(int command) {
  // A modal dialog, message box or file dialog holds the program until it closes. A command that
  // arrives meanwhile (a menu item pressed through the accessibility bus) is refused, so nothing
  // pulls the dialog's owner or its document from under it. The kit window's repaint request is no
  // command of the user's: it follows an edit that may end as a dialog takes the focus.
  if (command != cmd::KitChanged && RefusedWhileModal(this)) return;
  if (!CommandAllowed(command)) return;
  Document& doc = doc_;
  switch (command) {
    case cmd::AutoGenerator:
      ArmAutoGenerator(*this);
      break;
    case cmd::NewPattern:
      NewPatternCommand(*this);
      break;
    case cmd::DivBeat:
      if (!doc.playbackOn) DivBeatCommand(*this);
      break;
    case cmd::Tempo:
      if (!doc.playbackOn) TempoCommand(*this);
      break;
    case cmd::TimeBase:
      TimeBaseCommand(*this);
      break;
    case cmd::ClonePattern:
      if (const int refusal = CloneRefusal(doc))
        kv::ShowMessage(doc, refusal);
      else
        ClonePatternCommand(*this);
      break;
    case cmd::BlankPattern:
      BlankPatternCommand(*this);
      break;
    case cmd::ClearBeat:
      ArmClearBeat(*this);
      break;
    case cmd::ClearLine:
      ArmClearLine(*this);
      break;
    case cmd::Purge:
      PurgeCommand(*this);
      break;
    case cmd::DeletePattern:
      DeletePatternCommand(*this);
      break;
    case cmd::CopyLine:
      CopyLineCommand(*this, false);
      break;
    case cmd::MoveLine:
      CopyLineCommand(*this, true);
      break;
    case cmd::Undo:
      UndoCommand(*this);
      break;
    case cmd::Redo:
      RedoCommand(*this);
      break;
    case cmd::Exit:
      close();
      break;
    case cmd::MidiConfigure:
      if (!doc.playbackOn) KVCONFIGURE();
      break;
    case cmd::FileNew:
      FileNewCommand(*this);
      break;
    case cmd::FileOpen:
      FileOpenCommand(*this);
      break;
    case cmd::FileSave:
      FileSaveCommand(*this);
      break;
    case cmd::FileSaveAs:
      FileSaveAsCommand(*this);
      break;
    case cmd::SaveMidiFormat0:
    case cmd::SaveMidiFormat1:
    case cmd::CopySong:
      if (doc.songVector[0] == 0)
        kv::ShowMessage(doc, 6);
      else if (command == cmd::CopySong)
        CopySongCommand(*this);
      else
        SaveMidiFileCommand(*this, command == cmd::SaveMidiFormat1 ? 1 : 0);
      break;
    case cmd::ImportMidiFile:
      ImportMidiFileCommand(*this);
      break;
    case cmd::SaveAudio:
      if (doc.songVector[0] == 0)
        kv::ShowMessage(doc, 6);
      else
        SaveAudioCommand(*this);
      break;
    case cmd::About:
      RunAboutDialog(this);
      break;
    case cmd::HelpIndex:
      ShowHelp(this, QString());
      break;
    case cmd::HelpGeneralities:
      ShowHelp(this, "Generalities");
      break;
    case cmd::HelpCommercial:
      ShowHelp(this, "Commercial");
      break;
    case cmd::ChannelList:
      doc.midiChannel = static_cast<std::int16_t>(controlBar_->SelectedChannel());
      break;
    case cmd::KitChanged:
      KitChanged(*this);
      break;
    case cmd::Tile:
      TileWindows();
      break;
    case cmd::Cascade:
      CascadeWindows();
      break;
    case cmd::ArrangeIcons:
      ArrangeIcons();
      break;
    case cmd::CloseAllPatterns:
      CloseAllPatternWindows();
      SendToToolWindow(patternListWindow, cmd::Refill);
      break;
    default:
      if (command >= cmd::RecentFile1 && command <= cmd::RecentFileLast) {
        OpenRecentFileCommand(*this, command - cmd::RecentFile1);
        break;
      }
      // The window list activates the chosen child; every other number is ignored.
      if (command >= cmd::FirstMdiChild) {
        const auto windows = mdiClient_->subWindowList(QMdiArea::CreationOrder);
        const int index = command - cmd::FirstMdiChild;
        if (index < windows.size()) mdiClient_->setActiveSubWindow(windows[index]);
      }
      break;
  }
}

}  // namespace kv
