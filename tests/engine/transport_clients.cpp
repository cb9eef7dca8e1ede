/*
 * Lets tests drive and watch the JACK transport through clients separate from the engine. Two
 * helpers run jackd2's command line tools as child processes over a pipe and collect each child
 * before they return. A third opens a short-lived client to read the transport once, and the class
 * supplies bar, beat and tick for as long as its client is the timebase master. No client here
 * starts a server, so one must be running already; without it the reading keeps its defaults and
 * Take() answers false.
 */
#include "tests/engine/transport_clients.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tests/engine/child_process.h"

namespace kvtest {

std::string RunJackTransport(const std::string& commands) {
  int in = -1;
  const pid_t pid = StartChild({"jack_transport"}, "/dev/null", false, ChildPipe::Input, &in);
  if (pid < 0) return "cannot start jack_transport";
  const std::string text = commands + "\nquit\n";
  // A child that could not start has closed its end already: the write fails rather than ending
  // the test with SIGPIPE, and the child's status still says why.
  std::signal(SIGPIPE, SIG_IGN);
  // The commands are expected to fit in one write, so a short count is treated as a failure too.
  // Closing the pipe then gives the child the end of its input.
  const bool written = write(in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(in);
  const int status = ReapChild(pid, 5000);
  // This status is tested before the failed write, because a missing program causes both and its
  // message is the more useful one.
  if (status == 127) return "jack_transport is not installed (Debian package jackd2)";
  if (!written) return "cannot talk to jack_transport";
  return status == 0 ? std::string() : "jack_transport failed";
}

std::string LastShowtimeLine(int ms) {
  int out = -1;
  const pid_t pid = StartChild({"jack_showtime"}, "/dev/null", false, ChildPipe::Output, &out);
  if (pid < 0) return {};
  // Without this, a read after a poll that found nothing would block, and the time limit would not
  // hold.
  fcntl(out, F_SETFL, O_NONBLOCK);
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{out, POLLIN, 0};
    poll(&p, 1, 10);
    const ssize_t n = read(out, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    // Only the last line is wanted, so beyond 1 MiB all but the last 4096 bytes are dropped.
    if (text.size() > (1 << 20)) text.erase(0, text.size() - 4096);
  }
  EndChild(pid);
  close(out);
  // The last whole line that shows bar, beat and tick.
  std::string line;
  std::size_t start = 0;
  // Text after the last newline is a line cut short by ending the child and is left out. If no BBT
  // is found, npos is larger than the line's end and the line fails the test.
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    if (text.compare(start, 5, "frame") == 0 && text.find("BBT:", start) < end) line = text.substr(start, end - start);
  return line;
}

TransportReading ReadTransport() {
  TransportReading r;
  jack_client_t* client = jack_client_open("KvTest transport reader", JackNoStartServer, nullptr);
  if (!client) return r;
  r.state = jack_transport_query(client, &r.position);
  jack_client_close(client);
  return r;
}

TestTimebaseMaster::TestTimebaseMaster(const char* name, double bpm, int beatsPerBar)
    : bpm_(bpm), beatsPerBar_(beatsPerBar) {
  client_ = jack_client_open(name, JackNoStartServer, nullptr);
  if (client_) jack_activate(client_);
}

TestTimebaseMaster::~TestTimebaseMaster() {
  if (!client_) return;
  jack_release_timebase(client_);
  jack_deactivate(client_);
  jack_client_close(client_);
}

bool TestTimebaseMaster::Take() {
  // The 0 makes the request unconditional: it takes over from a master that is already there.
  return client_ && jack_set_timebase_callback(client_, 0, &TestTimebaseMaster::OnTimebase, this) == 0;
}

void TestTimebaseMaster::OnTimebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* self) {
  auto* m = static_cast<TestTimebaseMaster*>(self);
  // At 48000 Hz and 120 beats a minute, frame 108000 is 108000 * 120 / 2880000 = 4.5 beats. With 4
  // beats to the bar that is bar 2, beat 1, tick 960, and the bar starts at tick 7680.
  const double beats = pos->frame * m->bpm_ / (60.0 * pos->frame_rate);
  const auto whole = static_cast<std::int32_t>(std::floor(beats));
  pos->valid = static_cast<jack_position_bits_t>(pos->valid | JackPositionBBT);
  pos->bar = whole / m->beatsPerBar_ + 1;
  pos->beat = whole % m->beatsPerBar_ + 1;
  pos->ticks_per_beat = 1920;
  pos->tick = static_cast<std::int32_t>((beats - whole) * 1920);
  pos->bar_start_tick = (pos->bar - 1) * m->beatsPerBar_ * 1920.0;
  pos->beats_per_bar = static_cast<float>(m->beatsPerBar_);
  pos->beat_type = 4;
  pos->beats_per_minute = m->bpm_;
}

}  // namespace kvtest
