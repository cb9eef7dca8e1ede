// SIGTERM as an event of the UI thread's loop. The signal handler only writes one byte into a pipe
// (which is safe at any moment a signal can come); the loop reads it and emits Received, where
// the program may do anything.
#pragma once

#include <QObject>

#include <signal.h>

namespace kv {

class TerminationSignal : public QObject {
  Q_OBJECT
 public:
  // One at a time in a process: it takes SIGTERM over until it is destroyed, when the handling
  // before it comes back.
  explicit TerminationSignal(QObject* parent = nullptr);
  ~TerminationSignal() override;
  bool Installed() const { return installed_; }

 signals:
  void Received();

 private:
  void Read();

  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace kv
