#include "midifile/midi_export_commands.h"

#include <new>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "app/frame_services.h"
#include "midifile/midi_export.h"
#include "midifile/save_clip_dialog.h"

namespace kv {

namespace {

constexpr int kMessageFileNotFound = 1;
constexpr int kMessageEmptySong = 6;
constexpr int kMessageNoTrackBuffer = 7;

}  // namespace

FileDialogOptions MidiFileSaveOptions() {
  return FileOptions(true, "Save MIDI File", "Standard MIDI files (*.mid) ", "mid");
}

void SaveMidiFileCommand(FrameServices& frame, int format) {
  Document& doc = frame.doc();
  const auto path = RunFileDialog(frame.frameWidget(), MidiFileSaveOptions());
  if (!path) return;
  switch (WriteMidiFile(doc, path->toStdString(), format)) {
    case ExportStatus::kOk:
      break;
    case ExportStatus::kEmptySong:
      frame.ShowMessage(kMessageEmptySong);
      break;
    case ExportStatus::kWriteFailed:
      // Reported, unlike the old export, which left a broken file behind without a word.
      frame.ShowMessage(kMessageFileNotFound);
      break;
  }
}

void CopySongCommand(FrameServices& frame) {
  Document& doc = frame.doc();
  if (RunSaveClipDialog(frame.frameWidget()) != 1) return;
  QMimeData* data = nullptr;
  try {
    // The image is sized by the bytes written, so a dense song cannot overrun its block.
    const std::vector<std::uint8_t> image = SongClipboardImage(doc);
    const QByteArray bytes(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
    data = new QMimeData;
    data->setData(kSmfClipboardFormat, bytes);
    data->setData(kSmfMimeType, bytes);
  } catch (const std::bad_alloc&) {
    delete data;
    frame.ShowMessage(kMessageNoTrackBuffer);
    return;
  }
  // From here on the data belongs to the clipboard.
  QApplication::clipboard()->setMimeData(data);
}

}  // namespace kv
