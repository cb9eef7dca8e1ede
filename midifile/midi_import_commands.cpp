#include "midifile/midi_import_commands.h"

#include <QApplication>
#include <QMdiSubWindow>

#include "app/frame_services.h"
#include "document/commands.h"
#include "document/undo_history.h"
#include "midifile/import_settings_dialog.h"
#include "midifile/midi_import.h"
#include "midifile/unknown_key_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"

namespace kv {

namespace {

// The questions of the import, asked with the two dialogs, owned by the frame.
class DialogImportQuestions : public ImportQuestions {
 public:
  explicit DialogImportQuestions(FrameServices& frame) : frame_(frame) {}

  std::optional<ImportSettings> AskSettings(const std::string& fileName, int) override {
    return RunImportSettingsDialog(frame_, fileName);
  }
  std::uint8_t AskUnknownKey(int key) override { return RunUnknownKeyDialog(frame_.frameWidget(), frame_.doc(), key); }

 private:
  FrameServices& frame_;
};

void ReportFailure(FrameServices& frame, const ImportResult& result, const std::string& path) {
  if (result.message != 0) {
    frame.ShowMessage(result.message);
    return;
  }
  const QString text = QString::fromStdString("Cannot import " + FileNameOf(path) + ": " + result.text + ".");
  ShowMessageBox(QApplication::activeWindow(), text, "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
}

}  // namespace

FileDialogOptions MidiFileImportOptions() {
  return FileOptions(false, "Import a MidiFile", "Standard MIDI (*.mid)", "mid");
}

void ImportMidiFileCommand(FrameServices& frame) {
  if (!frame.AskSaveChanges()) return;
  const auto path = RunFileDialog(frame.frameWidget(), MidiFileImportOptions());
  if (!path) return;
  ImportMidiFileAt(frame, path->toStdString());
}

void ImportMidiFileAt(FrameServices& frame, const std::string& path) {
  Document& doc = frame.doc();
  DialogImportQuestions questions(frame);
  // The import and the purge that closes it are one step of Undo.
  DocumentEdit edit(doc, "Import MIDI file", kPartAll);
  const ImportResult result = RunMidiImport(path, doc, questions);
  if (result.cancelled) return;
  if (!result.ok) {
    ReportFailure(frame, result, path);
    return;
  }
  // The import has renumbered the patterns: no window may go on showing an old index.
  frame.CloseAllPatternWindows();
  frame.SetFrameCaption();
  frame.SetTempoField(doc.tempo);
  frame.OpenPatternWindow(1);
  frame.DispatchCommand(cmd::Purge);
  frame.BringUpPatternList();
  doc.modified = true;
}

}  // namespace kv
