// The autosave: while the document has unsaved changes, a copy of it goes to this process's
// recovery files (document/recovery_file.h) soon after the first change of a spell and at most
// once in a while after that (document/autosave_schedule.h). The copy is encoded on the UI thread
// (microseconds for a usual project, about 3 ms for the largest the format holds: bench_autosave)
// and written with the durable save, which waits for the disk, on a thread of its own, so a slow
// disk never holds up the window. The user's own file is never written and Modified is
// never touched. The files go away as soon as the document has no unsaved changes (Save, Save As,
// New, Open) and on a clean exit; a process that dies leaves them for the next start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "document/autosave_schedule.h"
#include "document/document.h"
#include "document/recovery_file.h"
#include "platform/process_identity.h"
#include "platform/serial_worker.h"

namespace kv {

class Autosave : public QObject {
  Q_OBJECT
 public:
  using Clock = AutosaveSchedule::Clock;

  // Copies `doc` into a new pair of recovery files in `folder`. `now` is the schedule's clock (tests
  // give one of their own); the copies begin with Start, or with each call of Poll.
  Autosave(Document& doc, std::string folder, std::function<Clock::time_point()> now = &Clock::now,
           AutosaveSchedule::Timing timing = {});
  // Waits for the writes handed over; the files stay (only Finish, a clean exit, removes them).
  ~Autosave() override;

  // Looks at the document twice a second from now on.
  void Start();
  // Looks at the document once: removes the files when it has no unsaved changes, hands over a
  // copy when one is due.
  void Poll();
  // After the document was recovered from the pair `files` with its `record`: the pair becomes this
  // process's own, and its record names this process at once, so no other start offers it while
  // this one runs.
  void Adopt(const RecoveryFiles& files, const RecoveryRecord& record);
  // The clean exit: no more copies, and the files go away. Returns once they are gone.
  void Finish();
  // Returns once everything handed to the writer so far is on the disk (or has failed).
  void WaitForWriter() { worker_.WaitIdle(); }

  const RecoveryFiles& files() const { return files_; }

 signals:
  // UI thread: a copy could not be written (the folder is full or read-only, for example).
  void CopyFailed(const QString& folder);

 private:
  void OnCopyWritten(bool ok);

  Document& doc_;
  std::string folder_;
  std::function<Clock::time_point()> now_;
  AutosaveSchedule schedule_;
  ProcessIdentity own_;
  RecoveryFiles files_;
  QTimer timer_;
  std::vector<std::uint8_t> lastCopy_;  // what was last handed to the writer
  std::string lastPath_;                // and the document's file named in its record
  bool onDisk_ = false;                 // the files exist, or a write of them is under way
  bool finished_ = false;
  SerialWorker worker_;  // last: its thread ends before the rest of the object goes
};

}  // namespace kv
