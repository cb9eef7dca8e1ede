#include "app/audio_export_commands.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <thread>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "app/audio_export.h"
#include "app/frame_window.h"
#include "app/show_message.h"
#include "engine/engine_errors.h"
#include "engine/sound_font.h"
#include "platform/dialog_template.h"
#include "platform/file_io.h"
#include "platform/message_box.h"

namespace kv {

namespace {

constexpr int kMessageFileNotFound = 1;
constexpr int kMessageNoMemory = 7;
constexpr int kProgressSteps = 1000;

}  // namespace

FileDialogOptions AudioFileSaveOptions() {
  const auto& first = kAudioFileKinds[0];
  FileDialogOptions options = FileOptions(true, "Save Audio", first.description, first.extension);
  for (const auto& kind : std::span(kAudioFileKinds).subspan(1))
    options.moreTypes.push_back({kind.description, kind.extension});
  return options;
}

void SaveAudioCommand(FrameWindow& frame) {
  Document& doc = frame.doc();
  if (doc.songVector[0] == 0) return;
  const auto path = RunFileDialog(&frame, AudioFileSaveOptions());
  if (!path) return;
  const auto type = AudioFileTypeOf(path->toStdString());
  if (!type) {
    ShowMessageBox(&frame, QString::fromStdString(UnknownAudioTypeMessage(path->toStdString())),
                   "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
    return;
  }

  const std::unique_ptr<SongRenderJob> job = MakeSongRenderJob(doc, ConfiguredSoundFont(), *type);
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> planned{1};
  SongAudio audio;
  std::thread worker([&] {
    audio = RenderSongAudio(*job, [&](std::int64_t d, std::int64_t p) {
      done.store(d);
      planned.store(std::max<std::int64_t>(p, 1));
      return !cancel.load();
    });
    finished.store(true);
  });

  QProgressDialog dialog("Rendering the song...", "Cancel", 0, kProgressSteps, &frame);
  dialog.setObjectName("SAVEAUDIO");
  dialog.setWindowTitle("Save Audio");
  dialog.setWindowFlags(kDialogWindowFlags);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel.store(true); });
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // Cancel by the button, by Escape or by closing the dialog.
    if (dialog.wasCanceled()) cancel.store(true);
    if (finished.load()) {
      loop.quit();
      return;
    }
    // The release after the last step runs past the plan: hold just short of the end until done.
    const std::int64_t value = done.load() * kProgressSteps / planned.load();
    if (!cancel.load()) dialog.setValue(static_cast<int>(std::clamp<std::int64_t>(value, 0, kProgressSteps - 1)));
  });
  poll.start();
  dialog.setValue(0);
  loop.exec();
  poll.stop();
  worker.join();
  dialog.hide();

  // A Cancel pressed before the render was handed over wins, even when the render had just ended.
  if (cancel.load()) return;
  switch (audio.status) {
    case AudioRenderStatus::kOk:
      // Through a temporary file and a rename: a failed write leaves no part of a file, and an
      // existing file of that name whole.
      if (!WriteFileAtomically(path->toStdString(), audio.bytes)) ShowMessage(doc, kMessageFileNotFound);
      break;
    case AudioRenderStatus::kCancelled:
      break;
    case AudioRenderStatus::kNoSoundFont:
      SetEngineErrorDetail(kErrorSynthSoundFont, audio.error);
      ShowEngineError(kErrorSynthSoundFont);
      break;
    case AudioRenderStatus::kNoMemory:
      ShowMessage(doc, kMessageNoMemory);
      break;
    case AudioRenderStatus::kFailed:
      ShowMessageBox(&frame, QString::fromStdString("The song cannot be rendered: " + audio.error),
                     "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
      break;
  }
}

}  // namespace kv
