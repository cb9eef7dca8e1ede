/*
 * Compares the document with the last copy handed over at each tick of a timer, and lets the
 * schedule decide when the next copy is due. Encoding and all bookkeeping stay on the thread of
 * the object; the worker gets closures for the disk work and reports each write back through a
 * queued call. Finish stops the polling, posts the removal and waits.
 */
#include "app/autosave.h"

#include <ctime>

#include "document/project_file.h"

namespace kv {

namespace {
constexpr int kPollMs = 500;
}

Autosave::Autosave(Document& doc, std::string folder, std::function<Clock::time_point()> now,
                   AutosaveSchedule::Timing timing)
    : doc_(doc),
      folder_(std::move(folder)),
      now_(std::move(now)),
      schedule_(timing),
      own_(OwnProcessIdentity()),
      files_(NewRecoveryFiles(folder_, own_)) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &Autosave::Poll);
}

Autosave::~Autosave() {
  worker_.WaitIdle();
}

void Autosave::Start() {
  timer_.start();
}

void Autosave::Poll() {
  if (finished_) return;
  if (!doc_.modified) {
    schedule_.NoteNothingPending();
    lastCopy_.clear();
    if (onDisk_) worker_.Post([files = files_] { RemoveRecoveryFiles(files); });
    onDisk_ = false;
    return;
  }
  const Clock::time_point now = now_();
  std::vector<std::uint8_t> copy = EncodeProjectFile(doc_);
  // The comparison is with the last copy handed over, not the last look, so an unwritten change is
  // noted again at each poll until Due lets it through. A new path counts too, since the record
  // names it.
  if (copy != lastCopy_ || doc_.currentFilePath != lastPath_) schedule_.NoteChange(now);
  if (!schedule_.Due(now)) return;
  schedule_.NoteWritten(now);
  const RecoveryRecord record{doc_.currentFilePath, static_cast<std::int64_t>(std::time(nullptr)), own_};
  lastCopy_ = copy;
  lastPath_ = record.projectPath;
  onDisk_ = true;
  // The file names and bytes travel by value: Adopt may replace files_, and the next poll
  // lastCopy_, while this write is still waiting.
  worker_.Post([this, files = files_, copy = std::move(copy), record] {
    const bool ok = WriteRecoveryFiles(files, copy, record);
    // Queued, so that lastCopy_ is changed on this object's thread and not on the worker's.
    QMetaObject::invokeMethod(
        this, [this, ok] { OnCopyWritten(ok); }, Qt::QueuedConnection);
  });
}

void Autosave::OnCopyWritten(bool ok) {
  if (ok) return;
  // Tried again once the gap has passed: the next look finds the document differing from no copy.
  lastCopy_.clear();
  emit CopyFailed(QString::fromStdString(folder_));
}

void Autosave::Adopt(const RecoveryFiles& files, const RecoveryRecord& record) {
  // The pair used so far is dropped here, because files_ is about to name the adopted one and
  // nothing would remove the old files later.
  if (onDisk_) worker_.Post([own = files_] { RemoveRecoveryFiles(own); });
  files_ = files;
  onDisk_ = true;
  lastCopy_.clear();
  lastPath_ = record.projectPath;
  worker_.Post(
      [files, taken = RecoveryRecord{record.projectPath, record.savedAt, own_}] { WriteRecoveryRecord(files, taken); });
}

void Autosave::Finish() {
  finished_ = true;
  timer_.stop();
  if (onDisk_) worker_.Post([files = files_] { RemoveRecoveryFiles(files); });
  onDisk_ = false;
  worker_.WaitIdle();
}

}  // namespace kv
