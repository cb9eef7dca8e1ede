/*
 * Carries SIGTERM into the event loop through a pipe that belongs to the process, since a signal
 * handler is given no object. The pipe exists before the handler is installed and is closed after
 * the earlier handling is restored.
 */
#include "app/termination_signal.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace kv {

namespace {

int pipeEnds[2] = {-1, -1};

void OnSigterm(int) {
  // The handler can interrupt code that is about to look at errno, so the write must not change
  // it.
  const int saved = errno;
  const char byte = 1;
  // Full or closed, the byte is not needed: one waiting is enough to be woken.
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
  if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = &OnSigterm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &previous_) != 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    return;
  }
  installed_ = true;
  auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::Read);
}

TerminationSignal::~TerminationSignal() {
  if (!installed_) return;
  ::sigaction(SIGTERM, &previous_, nullptr);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignal::Read() {
  char bytes[64];
  // Empties the non-blocking pipe until read finds nothing; three signals waiting together give
  // one Received.
  while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
  emit Received();
}

}  // namespace kv
