/*
 * Runs the playback's tick functions on a private EngineState as fast as they go, then turns the
 * recorded messages into audio. The first phase sets the recorder's frame before each tick, so
 * everything that tick sends carries its sample position. The second phase feeds those events to
 * the synthesizer in fixed blocks and continues until the release has died away or the tail limit
 * is reached. Both phases take their positions from TickFrame, which keeps notes, reported ticks
 * and the end of the last step on one grid.
 */
#include "engine/offline_render.h"

#include <algorithm>

#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/phase_aligned_synth.h"
#include "engine/playback.h"
#include "engine/sound_font.h"

namespace kv {

namespace {

struct TimedEvent {
  std::int64_t frame;
  MidiMessage message;
};

// Collects the messages of each tick with the tick's sample.
class TickRecorder final : public OutputDevice {
 public:
  // The due time is ignored; the position comes from `frame`, which the render loop must set
  // before each tick.
  void Send(const MidiMessage& message, SteadyTime) noexcept override {
    try {
      events.push_back({frame, message});
    } catch (...) {
      // Out of memory: the message is lost, the render goes on.
    }
  }
  std::int64_t frame = 0;
  std::vector<TimedEvent> events;
};

// Used as the state's stop hook: clearing `playing` makes the tick loop end after the current
// tick, with no timer or device to shut down.
void EndSong(EngineState& s) {
  s.playing.store(0);
}

}  // namespace

// Adds half the denominator before dividing, so halves round up: tick 1 at tempo 120, 4 divisions
// and 44100 Hz is 5512.5 and gives 5513. Working from k each time keeps rounding errors from
// adding up. Tempo and divisions must be above zero.
std::int64_t TickFrame(std::int64_t k, int tempo, int divisionsPerBeat, int sampleRate) {
  const std::int64_t numerator = k * sampleRate * 60;
  const std::int64_t denominator = static_cast<std::int64_t>(tempo) * divisionsPerBeat;
  return (2 * numerator + denominator) / (2 * denominator);
}

bool RenderPlayback(const PlaybackArgs& a, const RenderOptions& o, RenderedAudio& out, std::string& error) {
  const bool song = a.mode == PLAY_SONG;
  // The checks on tempo and divisions also keep TickFrame from dividing by zero. A negative song
  // start is let through and begins at entry 0.
  if (!a.patterns || !a.kit || !a.currentPattern || !a.stepTable || (song && !a.songBuffer) ||
      a.divisionsPerBeat <= 0 || a.tempo <= 0 || (song && a.songStart >= kSongEntries) || o.sampleRate <= 0) {
    error = "nothing to play with these settings";
    return false;
  }
  SynthOptions synthOptions;
  synthOptions.soundFont = o.soundFont;
  synthOptions.sampleRate = o.sampleRate;
  synthOptions.gain = o.gain;
  synthOptions.instances = o.instances;
  std::string why;
  auto synth = PhaseAlignedSynth::Create(synthOptions, why);
  if (!synth) {
    error = SoundFontMessage(o.soundFont, why, "");
    return false;
  }

  EngineState s;
  s.patterns.store(a.patterns);
  s.kit.store(a.kit);
  s.divisionsPerBeat.store(a.divisionsPerBeat);
  s.tempo.store(a.tempo);
  s.mode.store(a.mode);
  s.currentPattern.store(a.currentPattern);
  s.channel.store(a.channel);
  s.beatsPerMeasure.store(a.beatsPerMeasure);
  s.stepTable.store(a.stepTable);
  s.songBuffer.store(a.songBuffer);
  s.songStart.store(a.songStart);
  s.songPos.store(std::max<int>(0, a.songStart));
  TickRecorder recorder;
  s.output.store(&recorder);
  s.stop.store(&EndSong);
  s.playing.store(1);

  const std::int64_t ticksPerPass = LastStepIndex(s) + 1;
  // A pass count below 1 still plays the pattern once.
  const std::int64_t patternTicks = ticksPerPass * std::max(1, o.passes);
  std::int64_t ticks = 0;
  // A song ends by itself after at most 300 patterns of 64 steps.
  const std::int64_t cap = song ? static_cast<std::int64_t>(kSongEntries) * kMaxSteps + 1 : patternTicks;
  while (ticks < cap && s.playing.load() == 1) {
    recorder.frame = TickFrame(ticks, a.tempo, a.divisionsPerBeat, o.sampleRate);
    out.tickFrames.push_back(recorder.frame);
    if (song) {
      TickSong(s);
    } else {
      TickPattern(s);
    }
    ++ticks;
  }
  // The notes of the last tick last one step, as they would before the next tick's All Notes Off.
  const std::int64_t endFrame = TickFrame(ticks, a.tempo, a.divisionsPerBeat, o.sampleRate);
  recorder.frame = endFrame;
  // Controller 123 is All Notes Off; channel 10 gives status 0xB9. It is recorded last, at the
  // latest frame, so the events stay in ascending order.
  recorder.Send(MidiMessage::Short(static_cast<std::uint8_t>((a.channel + 0xAF) & 0xFF), 123, 0), SteadyTime());

  const auto& events = recorder.events;
  const std::int64_t tailLimit = endFrame + static_cast<std::int64_t>(o.maxTailSeconds * o.sampleRate);
  constexpr int kChunk = 1024;
  std::vector<TimedMessage> timed;
  std::vector<float> left(kChunk), right(kChunk);
  std::size_t next = 0;
  std::int64_t pos = 0;
  for (;;) {
    const bool eventsLeft = next < events.size();
    // Silence alone does not end the render, since rests before `endFrame` are silent too. Whole
    // blocks are written, so the audio length is a multiple of 1024 and may run slightly past the
    // tail limit.
    if (!eventsLeft && pos >= endFrame && (synth->ActiveVoices() == 0 || pos >= tailLimit)) break;
    timed.clear();
    // Relies on ascending frames. With `pos` at 1024, an event at 1500 gets offset 476, while one
    // at 2048 waits for the next block at offset 0.
    while (next < events.size() && events[next].frame < pos + kChunk) {
      timed.push_back({static_cast<int>(events[next].frame - pos), events[next].message});
      ++next;
    }
    synth->Render(kChunk, left.data(), right.data(), timed.data(), static_cast<int>(timed.size()));
    out.left.insert(out.left.end(), left.begin(), left.end());
    out.right.insert(out.right.end(), right.begin(), right.end());
    pos += kChunk;
    // On a cancel, `out` keeps the audio and tick frames gathered so far.
    if (o.progress && !o.progress(pos, endFrame)) {
      error = "cancelled";
      return false;
    }
  }
  out.lateNotes = synth->LateNotes();
  out.maxLateness = synth->MaxLateness();
  return true;
}

}  // namespace kv
