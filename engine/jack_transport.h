// The JACK transport, followed and (as timebase master) described. While "Follow JACK Transport" is
// set, one client of the engine's own is open on the server: every cycle its process callback tells
// the timer thread where the transport stands, and as a slow-sync client it holds a start or a
// relocation back until the playback has handed over its first steps, so that they land on the
// transport's frames from the first one on. A start that comes while nothing plays asks the
// program to play (WMU_TRANSPORT_START) and waits for it a little. With "JACK Timebase Master" it
// takes the timebase and fills bar, beat and tick from the program's tempo; it gives the timebase
// back when that is cleared and when the program ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/cycle_placement.h"
#include "engine/kvlib2_export.h"

namespace kv {

// The transport at the start of the cycle the client ran last.
struct TransportView {
  std::int64_t cycleFirstFrame = 0;  // on the server's counter, kept growing past its 32 bits
  std::int64_t startNs = 0;          // the cycle's first frame on the steady clock
  std::int64_t lengthNs = 0;
  std::uint32_t frames = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t transportFrame = 0;  // the transport's frame at the cycle's first frame
  TransportMotion motion = TransportMotion::Stopped;
  // Another client is timebase master and describes the transport: its tempo, where the cycle
  // begins in beats from the top, and how finely it says so (one of its ticks, in beats). (False
  // while the program is the master itself.)
  bool foreignBbt = false;
  double bpm = 0;
  double beats = 0;
  double tickBeats = 0;

  bool Valid() const { return frames > 0 && sampleRate > 0 && lengthNs > 0; }
  // The transport's frame at steady time `ns`: it moves only while rolling, and a server that runs
  // no cycles is not taken further than two cycles past its last.
  std::int64_t TransportFrameAt(std::int64_t ns) const {
    if (motion != TransportMotion::Rolling || !Valid()) return transportFrame;
    const auto ahead = static_cast<std::int64_t>(static_cast<long double>(ns - startNs) * frames / lengthNs);
    return static_cast<std::int64_t>(transportFrame) +
           std::min<std::int64_t>(std::max<std::int64_t>(ahead, 0), 2 * frames);
  }
  // The steady time of transport frame `frame`, while rolling.
  std::int64_t NsOfTransportFrame(std::int64_t frame) const {
    if (!Valid()) return startNs;
    return startNs + static_cast<std::int64_t>(static_cast<long double>(frame - transportFrame) * lengthNs / frames);
  }
};

// A start or a relocation the transport waits for: where it will begin rolling.
struct TransportRequest {
  std::uint64_t id = 0;
  bool open = false;  // the transport still waits for it
  std::uint32_t transportFrame = 0;
  bool foreignBbt = false;
  double bpm = 0;
  double beats = 0;
  double tickBeats = 0;
};

class KVLIB2_EXPORT JackTransport {
 public:
  static JackTransport& Instance();

  // UI thread, never while a playback runs. Opens the client when `follow` (a client whose server
  // died is replaced), takes the timebase when `timebase` is newly asked for, gives it back when it
  // no longer is, and closes the client when not `follow`. Answers whether the transport is
  // followed (a server runs).
  bool Apply(bool follow, bool timebase);
  // UI thread: at the library's unload; gives the timebase back.
  void Shutdown();
  // Any thread.
  bool Following() const;

  // Any thread (the timer thread at every poll).
  TransportView View() const;
  TransportRequest Request() const;
  // Timer thread: the playback has handed over what is due first at request `id`.
  void Acknowledge(std::uint64_t id) noexcept;
  // UI thread: whether a playback follows now (the sync callback waits for its acknowledgements)
  // or not (it asks the program to play and lets the transport go after a while).
  void SetPlaybackFollowing(bool following) noexcept;
  // How many starts have asked the program to play since the client opened (kvtool polls it).
  std::uint64_t StartsAsked() const noexcept;

  // UI thread (and the timer thread): drive the transport, as Play, Stop and a song's start do.
  void Start() noexcept;
  void Stop() noexcept;
  void Locate(std::uint32_t transportFrame) noexcept;

  // UI thread: what the timebase master describes (the playing project's tempo and beats per bar).
  void SetMusic(int tempo, int beatsPerBar) noexcept;

  // How long a start that comes while nothing plays waits for the program (in cycles of the
  // server, a second's worth); JACK itself lets it go after two seconds.
  static constexpr std::int64_t kIdleWaitNs = 1'000'000'000;

  struct Client;

 private:
  JackTransport();
  std::unique_ptr<Client> client_;
};

}  // namespace kv
