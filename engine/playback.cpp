#include "engine/playback.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/clock_follower.h"
#include "engine/device_config.h"
#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/frame_playback.h"
#include "engine/jack_transport.h"
#include "engine/midi_clock.h"
#include "engine/midi_input.h"
#include "engine/periodic_timer.h"
#include "engine/transport_playback.h"
#include "engine/transport_position.h"
#include "engine/ui_notifier.h"

namespace kv {

namespace {

constexpr std::uint8_t kAllNotesOff = 123;

std::uint8_t LoadStoreByte(std::uint8_t* patterns, std::size_t offset) {
  return std::atomic_ref<std::uint8_t>(patterns[offset]).load(std::memory_order_relaxed);
}

std::int16_t LoadKey(KitEntry* kit, int line) {
  return std::atomic_ref<std::int16_t>(kit[line].key).load(std::memory_order_relaxed);
}

std::int8_t LoadSongEntry(const std::int8_t* buffer, int index) {
  // The song buffer is written by the UI thread only between playbacks; reading it atomically
  // keeps a misbehaving caller from turning into a data race.
  return std::atomic_ref<std::int8_t>(const_cast<std::int8_t&>(buffer[index])).load(std::memory_order_relaxed);
}

void Send(EngineState& s, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  SendAtTickDue(s, MidiMessage::Short(status, data1, data2), true);
}

std::uint8_t StatusByte(EngineState& s, int base) {
  return static_cast<std::uint8_t>((s.channel.load(std::memory_order_relaxed) + base) & 0xFF);
}

void SendAllNotesOff(EngineState& s) {
  Send(s, StatusByte(s, 0xAF), kAllNotesOff, 0);
}

// Note Ons for every line with a hit at column c of pattern p. Data bytes keep to 7 bits, so a
// stray value in the store or the kit never turns into a status byte on the wire.
void SendColumn(EngineState& s, int p, int c, bool readPatternPerLine) {
  std::uint8_t* patterns = s.patterns.load(std::memory_order_relaxed);
  KitEntry* kit = s.kit.load(std::memory_order_relaxed);
  std::atomic<std::int16_t>* current = s.currentPattern.load(std::memory_order_relaxed);
  if (!patterns || !kit || c < 0 || c >= kMaxSteps) return;
  for (int line = 0; line < kLines; ++line) {
    // Pattern playback follows the application's current pattern even within one tick.
    const int pattern = readPatternPerLine && current ? current->load(std::memory_order_relaxed) : p;
    if (pattern < 0 || pattern >= kMaxPatterns) continue;
    const std::uint8_t velocity = LoadStoreByte(patterns, PatternStore::Offset(pattern, line, c));
    if (velocity == 0) continue;
    const auto key = static_cast<std::uint8_t>(LoadKey(kit, line) & 0x7F);
    Send(s, StatusByte(s, 0x8F), key, static_cast<std::uint8_t>(velocity & 0x7F));
  }
}

void PostPosition(EngineState& s, int column, int patternNumber) {
  const int divisions = s.divisionsPerBeat.load(std::memory_order_relaxed);
  if (divisions <= 0 || column % divisions != 0) return;
  const int beat = column / divisions + 1;
  const auto lParam = static_cast<std::intptr_t>((static_cast<std::uint32_t>(patternNumber & 0xFFFF) << 16) |
                                                 static_cast<std::uint32_t>(beat & 0xFFFF));
  if (UiPoster* poster = s.poster.load(std::memory_order_acquire)) poster->PostToFrame(WMU_POSITION, 0, lParam);
}

int ColumnAt(const EngineState& s, int index) {
  const std::int16_t* table = s.stepTable.load(std::memory_order_relaxed);
  return table ? table[index] : index;
}

// The column of the last tick and of the one before it, with the last one's due moment (relative
// to the playback's start) in one word.
void PublishStampIn(std::atomic<std::uint64_t>& stamp, int column, std::int64_t due) {
  const std::uint64_t old = stamp.load(std::memory_order_relaxed);
  const auto dueBits = static_cast<std::uint64_t>(std::clamp<std::int64_t>(due, 0, (1LL << 48) - 1));
  const std::uint64_t next = (dueBits << 16) | ((old & 0xFF) << 8) | static_cast<std::uint64_t>(column & 0xFF);
  stamp.store(next, std::memory_order_release);
}

void PublishStamp(EngineState& s, int column) {
  PublishStampIn(s.stampState, column,
                 s.tickDueNs.load(std::memory_order_relaxed) - s.epochNs.load(std::memory_order_relaxed));
  if (const std::int64_t frame = s.tickDueFrame.load(std::memory_order_relaxed); frame != kNoFrame)
    PublishStampIn(s.stampFrames, column, frame - s.originFrame.load(std::memory_order_relaxed));
}

int ColumnOfStamp(std::uint64_t stamp, std::int64_t since) {
  return since >= static_cast<std::int64_t>(stamp >> 16) ? static_cast<int>(stamp & 0xFF)
                                                         : static_cast<int>((stamp >> 8) & 0xFF);
}

}  // namespace

void SendAtTickDue(EngineState& s, const MidiMessage& message, bool droppable) {
  OutputDevice* out = s.output.load(std::memory_order_acquire);
  if (!out) return;
  const std::int64_t frame = s.tickDueFrame.load(std::memory_order_relaxed);
  FrameClock* clock = s.frameClock.load(std::memory_order_acquire);
  if (clock && frame != kNoFrame) {
    clock->SendAtFrame(message, frame, s.frameBase.load(std::memory_order_relaxed), droppable);
  } else {
    out->Send(message, FromNanoseconds(s.tickDueNs.load(std::memory_order_relaxed)));
  }
}

bool JumpToStep(EngineState& s, std::int64_t step, bool song, std::int64_t firstEntry) {
  const std::int64_t steps = LastStepIndex(s) + 1;
  s.stepPos.store(static_cast<int>(step % steps), std::memory_order_release);
  s.firstTickDone.store(0, std::memory_order_relaxed);
  if (!song) return true;
  const std::int64_t entry = step / steps;
  const std::int8_t* buffer = s.songBuffer.load(std::memory_order_relaxed);
  // The song plays its positions in order from its first up to the first empty one; a place at or
  // past that is after the end.
  const std::int64_t first = std::max<std::int64_t>(0, firstEntry);
  if (entry < first || entry >= kSongEntries || !buffer) return false;
  for (std::int64_t e = first; e <= entry; ++e)
    if (LoadSongEntry(buffer, static_cast<int>(e)) < 0) return false;
  s.songPos.store(static_cast<int>(entry), std::memory_order_relaxed);
  return true;
}

int LastStepIndex(const EngineState& s) {
  const int product = static_cast<std::int16_t>(s.divisionsPerBeat.load(std::memory_order_relaxed) *
                                                s.beatsPerMeasure.load(std::memory_order_relaxed));
  return std::clamp(product - 1, 0, kMaxSteps - 1);
}

int StampColumn(const EngineState& s, std::int64_t nowNs) {
  return ColumnOfStamp(s.stampState.load(std::memory_order_acquire), nowNs - s.epochNs.load(std::memory_order_relaxed));
}

int StampColumnAtFrame(const EngineState& s, std::int64_t playbackFrame) {
  return ColumnOfStamp(s.stampFrames.load(std::memory_order_acquire),
                       playbackFrame - s.originFrame.load(std::memory_order_relaxed));
}

void TickPattern(EngineState& s) {
  SendAllNotesOff(s);
  int index = s.stepPos.load(std::memory_order_relaxed);
  if (s.firstTickDone.load(std::memory_order_relaxed)) ++index;
  s.firstTickDone.store(1, std::memory_order_relaxed);
  if (index > LastStepIndex(s)) index = 0;
  s.stepPos.store(index, std::memory_order_release);
  const int column = ColumnAt(s, index);
  PublishStamp(s, column);
  SendColumn(s, 0, column, true);
  std::atomic<std::int16_t>* current = s.currentPattern.load(std::memory_order_relaxed);
  PostPosition(s, column, (current ? current->load(std::memory_order_relaxed) : 0) + 1);
}

void PlayTimerTick(EngineState& s, std::uint64_t tick, bool song) {
  if (!ClockTick(s, tick)) return;
  if (song) {
    TickSong(s);
  } else {
    TickPattern(s);
  }
}

void TickSong(EngineState& s) {
  SendAllNotesOff(s);
  const int index = s.stepPos.load(std::memory_order_relaxed);
  const int column = ColumnAt(s, index);
  const std::int8_t* song = s.songBuffer.load(std::memory_order_relaxed);
  int songIndex = s.songPos.load(std::memory_order_relaxed);
  const int pattern = song && songIndex >= 0 && songIndex < kSongEntries ? LoadSongEntry(song, songIndex) : -1;
  PublishStamp(s, column);
  SendColumn(s, pattern, column, false);
  PostPosition(s, column, pattern + 1);
  if (index + 1 <= LastStepIndex(s)) {
    s.stepPos.store(index + 1, std::memory_order_release);
    return;
  }
  s.stepPos.store(0, std::memory_order_release);
  ++songIndex;
  s.songPos.store(songIndex, std::memory_order_relaxed);
  // A song of all 300 positions has no end mark of its own inside the song: it ends after 300.
  if (!song || songIndex >= kSongEntries || LoadSongEntry(song, songIndex) < 0) {
    if (auto stop = s.stop.load(std::memory_order_acquire)) stop(s);
  }
}

namespace {

// One playback's devices and timer, from KVPLAYBACK to its stop.
struct Session {
  OpenedOutput output;
  OpenedInput input;
  PeriodicTimer timer;
  ClockFollower follower;
  FramePlayback frames;
  TransportPlayback transport;
  bool following = false;
  bool onFrames = false;
  bool onTransport = false;
  bool song = false;
  // Set by a stop on the timer thread: the notifier thread (or the next KVPLAYBACK) finishes it.
  std::atomic<bool> retired{false};
};

struct Sessions {
  std::mutex mutex;  // UI and notifier threads only
  std::unique_ptr<Session> current;
  std::atomic<Session*> active{nullptr};
};

Sessions& TheSessions() {
  static auto* sessions = new Sessions;  // outlives every static destructor that may stop a playback
  return *sessions;
}

// Under the mutex: closes what a timer-thread stop left open.
void FinishRetiredLocked(Sessions& all) {
  if (!all.current || !all.current->retired.load(std::memory_order_acquire)) return;
  all.current->timer.Stop();
  if (all.current->input.device) all.current->input.device->Stop();
  Engine().follower.store(nullptr, std::memory_order_release);
  all.active.store(nullptr, std::memory_order_release);
  Engine().frameClock.store(nullptr, std::memory_order_release);
  Engine().output.store(nullptr, std::memory_order_release);
  all.current.reset();
}

void RetireOnNotifier() {
  Sessions& all = TheSessions();
  std::lock_guard lock(all.mutex);
  FinishRetiredLocked(all);
}

void StopLibraryPlayback(EngineState&) {
  KVSTOPPLAY();
}

void OnTick(void*, std::uint64_t tick, std::int64_t dueNs) {
  EngineState& s = Engine();
  Session* session = TheSessions().active.load(std::memory_order_acquire);
  if (!session) return;
  s.tickDueNs.store(dueNs, std::memory_order_relaxed);
  const bool outputLost = session->output.device && session->output.device->Lost();
  const bool inputLost = session->input.device && session->input.device->Lost();
  if (outputLost || inputLost) {
    Notifier().PushError(outputLost ? kErrorDeviceLost : kErrorInputLost);
    KVSTOPPLAY();
    return;
  }
  if (session->following) {
    const std::int64_t lookahead = session->output.device ? session->output.device->Lookahead().count() : 0;
    FrameClock* frames = s.frameClock.load(std::memory_order_relaxed);
    if (frames && session->follower.CountsFrames()) {
      const FrameCycle cycle = frames->LastCycle();
      const std::int64_t reached = std::min(cycle.FrameAt(SteadyNowNs()), cycle.firstFrame + 2 * cycle.frames);
      session->follower.Poll(s, reached, lookahead * cycle.sampleRate / 1'000'000'000, session->song);
    } else {
      session->follower.Poll(s, SteadyNowNs(), lookahead, session->song);
    }
    return;
  }
  if (session->onTransport) {
    session->transport.Poll(s);
    return;
  }
  if (session->onFrames) {
    session->frames.Poll(s);
    return;
  }
  PlayTimerTick(s, static_cast<std::uint64_t>(s.clockRunStart.load(std::memory_order_relaxed)) + tick - 1,
                session->song);
}

void InputToRecorder(std::uint32_t code, std::uint32_t packed, std::int64_t arrivedNs, std::int64_t arrivedFrame) {
  ReceiveInput(Engine(), code, packed, arrivedNs, arrivedFrame);
}

}  // namespace

bool PlaybackTimerIsRealTime() {
  Session* session = TheSessions().active.load(std::memory_order_acquire);
  return session && session->timer.RealTime();
}

void WaitForRetiredPlayback() {
  Notifier().Flush();
  RetireOnNotifier();
}

void ShutdownPlayback() {
  KVSTOPPLAY();
  Notifier().Flush();
  RetireOnNotifier();
  JackTransport::Instance().Shutdown();
  Notifier().Shutdown();
}

}  // namespace kv

using namespace kv;

std::int16_t KVPLAYBACK(std::uint8_t* patterns, KitEntry* kit, std::int16_t divisionsPerBeat, std::int16_t tempo,
                        std::int16_t mode, std::atomic<std::int16_t>* currentPattern, std::int16_t channel,
                        std::int16_t beatsPerMeasure, const std::int16_t* stepTable, const std::int8_t* songBuffer,
                        std::int16_t songStart) {
  EngineState& s = Engine();
  s.patterns.store(patterns);
  s.kit.store(kit);
  s.divisionsPerBeat.store(divisionsPerBeat);
  s.tempo.store(tempo);
  s.mode.store(mode);
  s.currentPattern.store(currentPattern);
  s.channel.store(channel);
  s.beatsPerMeasure.store(beatsPerMeasure);
  s.stepTable.store(stepTable);
  s.songBuffer.store(songBuffer);
  s.songStart.store(songStart);
  if (s.playing.load()) return 0;
  // What no period or no data can be formed from is refused before any device is opened.
  const bool song = mode == PLAY_SONG;
  if (!patterns || !kit || !currentPattern || !stepTable || (song && !songBuffer)) return 0;
  if (divisionsPerBeat <= 0 || tempo <= 0) return 0;
  if (song && songStart >= kSongEntries) return 0;

  Sessions& all = TheSessions();
  std::lock_guard lock(all.mutex);
  FinishRetiredLocked(all);
  auto session = std::make_unique<Session>();
  session->song = song;
  // Following the JACK transport takes the place of following a MIDI clock.
  session->onTransport = ApplyJackTransportSettings();
  session->following = ReadClockInSetting() && !session->onTransport;
  session->output = OpenOutputDevice();
  if (!session->output.device) return 0;
  if (mode == PLAY_RECORD || session->following) {
    session->input = OpenInputDevice(&InputToRecorder);
    if (!session->input.device) return 0;
    s.inputOpen.store(1);
  }
  s.output.store(session->output.device.get(), std::memory_order_release);
  s.poster.store(&Notifier(), std::memory_order_release);
  s.stop.store(&StopLibraryPlayback, std::memory_order_release);
  // A device that takes its messages ahead gets its first tick a lookahead from now, so the
  // first notes are as punctual as the rest instead of landing in a cycle that has begun.
  const std::int64_t early = session->output.device->Lookahead().count();
  const std::int64_t now = SteadyNowNs() + early;
  s.stepPos.store(0);
  // A song started with no position selected (-1) starts at the first.
  s.songPos.store(std::max<int>(0, songStart));
  s.firstTickDone.store(0);
  s.epochNs.store(now);
  s.stampState.store(0);
  s.tickDueNs.store(now);
  s.tickDueFrame.store(kNoFrame);
  s.frameClock.store(nullptr, std::memory_order_release);
  // A follower sends no clock of its own: the clock it follows reaches the other gear already.
  s.clockOut.store(ReadClockOutSetting() && !session->following ? 1 : 0);
  s.followOnly.store(session->following && mode != PLAY_RECORD ? 1 : 0);
  FrameClock* frames = session->output.device->Frames();
  // A clock that comes from a JACK input to a JACK output is followed by its frames.
  const bool followFrames = session->following && frames && session->input.device &&
                            session->input.device->StampsFrames() && frames->LastCycle().Valid();
  if (followFrames) {
    const FrameCycle cycle = frames->LastCycle();
    session->follower.Reset(cycle.sampleRate, true);
    s.frameBase.store(FrameBase::Server);
    s.originFrame.store(cycle.firstFrame);
    s.playbackFrameOffset.store(0);
    s.stampFrames.store(0);
    s.frameClock.store(frames, std::memory_order_release);
  } else {
    session->follower.Reset();
  }
  s.follower.store(session->following ? &session->follower : nullptr, std::memory_order_release);
  s.clockStarted.store(0);
  const ClockDivision division = ClockDivisionFor(divisionsPerBeat, s.clockOut.load() != 0);
  s.ticksPerStep.store(division.ticksPerStep);
  s.ticksPerClock.store(division.ticksPerClock);
  s.clockRunStart.store(song ? std::max<int>(0, songStart) * TimerTicksPerPattern(s) : 0);
  // On a JACK output the playback keeps time by the server's frames; following the transport, by its.
  JackTransport& transport = JackTransport::Instance();
  if (session->onTransport) {
    transport.SetMusic(tempo, beatsPerMeasure);
    session->transport.Begin(s, transport, frames, early, song);
  } else {
    session->onFrames = frames && !session->following && session->frames.Begin(s, *frames, early, song);
  }
  Notifier().EnsureStarted();
  Notifier().SetRetireHandler(&RetireOnNotifier);
  s.playing.store(1);
  Session* running = session.get();
  all.current = std::move(session);
  all.active.store(running, std::memory_order_release);
  if (running->following) {
    // Armed: the timer polls the followed clock every half millisecond; the steps come from it.
    running->timer.Start(TickSchedule(SteadyNowNs(), 500'000, 1), 0, &OnTick, nullptr);
    Notifier().PostToFrame(WMU_CLOCK_WAITING, 1, 0);
  } else if (running->onTransport) {
    running->timer.Start(TickSchedule(SteadyNowNs(), FramePlayback::kPollNs, 1), 0, &OnTick, nullptr, false);
    transport.SetPlaybackFollowing(true);
    // Play starts the transport instead of playing on its own; a song from its selected position.
    const TransportView v = transport.View();
    if (v.motion == TransportMotion::Stopped) {
      if (song)
        transport.Locate(FrameOfSongPosition(std::max<int>(0, songStart), v.sampleRate, v.foreignBbt ? v.bpm : tempo,
                                             beatsPerMeasure));
      transport.Start();
    }
  } else if (running->onFrames) {
    running->timer.Start(TickSchedule(SteadyNowNs(), FramePlayback::kPollNs, 1), 0, &OnTick, nullptr, false);
  } else {
    running->timer.Start(TickSchedule::ForTempo(now, tempo, divisionsPerBeat * division.ticksPerStep), early, &OnTick,
                         nullptr);
  }
  if (running->input.device) running->input.device->Start();
  return 1;
}

void KVSTOPPLAY() {
  EngineState& s = Engine();
  std::int16_t expected = 1;
  if (!s.playing.compare_exchange_strong(expected, 0)) return;
  Sessions& all = TheSessions();
  Session* session = all.active.load(std::memory_order_acquire);
  const bool onTimerThread = session && session->timer.IsTimerThread();
  if (onTimerThread) {
    // The end of a song (or a lost device) inside the timer's own callback: the thread cannot
    // join itself, so the notifier thread closes the devices, before the stop is announced.
    s.inputOpen.store(0);
    s.firstTickDone.store(0);
    if (session->output.device) SendClockStop(s, *session->output.device, SteadyNowNs());
    // The transport stopped, or the song ended while it rolls on: it is left as it is.
    if (session->onTransport) JackTransport::Instance().SetPlaybackFollowing(false);
    session->retired.store(true, std::memory_order_release);
    session->timer.RequestStop();
    Notifier().PushRetire();
  } else {
    std::lock_guard lock(all.mutex);
    // Stop stops the transport it follows.
    if (all.current && all.current->onTransport) {
      JackTransport::Instance().SetPlaybackFollowing(false);
      JackTransport::Instance().Stop();
    }
    if (all.current && all.current->input.device) all.current->input.device->Stop();
    s.inputOpen.store(0);
    s.follower.store(nullptr, std::memory_order_release);
    if (all.current) all.current->timer.Stop();
    if (all.current && all.current->output.device) SendClockStop(s, *all.current->output.device, SteadyNowNs());
    s.firstTickDone.store(0);
    all.active.store(nullptr, std::memory_order_release);
    s.frameClock.store(nullptr, std::memory_order_release);
    s.output.store(nullptr, std::memory_order_release);
    all.current.reset();
  }
  Notifier().Broadcast(WMU_PLAY_STOPPED, 0, 0);
  // A stop on the UI thread announces itself before any later input is handled, as a message
  // posted there would: otherwise a quick restart could see the old stop arrive after it.
  if (!onTimerThread) Notifier().Flush();
}

void TIMERFUNC(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  TickPattern(Engine());
}

void TIMERFUNCSONG(std::uint32_t, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  TickSong(Engine());
}
