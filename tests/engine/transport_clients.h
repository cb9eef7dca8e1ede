// The JACK transport from the tests' side: jackd2's `jack_transport` driven through its standard
// input and `jack_showtime` read from its output, as a user would use them; a timebase master of
// the tests' own at a tempo of its choosing; and a reading of the transport's position.
#pragma once

#include <cstdint>
#include <string>

#include <jack/jack.h>
#include <jack/transport.h>

namespace kvtest {

// Runs `jack_transport` with `commands` (lines of play, stop, locate FRAME) on its standard input
// and waits until it has read them all. Empty when it ran; else why not.
std::string RunJackTransport(const std::string& commands);

// Runs `jack_showtime` for `ms` and answers the last line it printed that shows bar, beat and tick
// ("frame = ... BBT: b|b|tttt"); empty when there was none.
std::string LastShowtimeLine(int ms);

struct TransportReading {
  jack_transport_state_t state = JackTransportStopped;
  jack_position_t position{};
};
// The transport's state and position now (a client of its own, opened and closed again).
TransportReading ReadTransport();

class TestTimebaseMaster {
 public:
  // Opens client `name`; Take() makes it the timebase master at `bpm` and `beatsPerBar`.
  TestTimebaseMaster(const char* name, double bpm, int beatsPerBar);
  ~TestTimebaseMaster();
  bool Take();

 private:
  static void OnTimebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* self);
  jack_client_t* client_ = nullptr;
  double bpm_;
  int beatsPerBar_;
};

}  // namespace kvtest
