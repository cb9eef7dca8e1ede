/*
 * Mixes several FluidSynth instances that share one sound font, so that notes can start on exact
 * samples although each instance starts them at its own 64-frame block boundaries. Render cuts its
 * span at the message offsets and alternates between RenderSegment, which advances and sums the
 * awake instances, and Apply, which delivers a message. A sounding Note On goes to one instance
 * chosen by StartNote, and other messages go to all of them. Each instance's `rendered` count
 * gives its place in its block, so every frame drawn from it must be added there.
 */
#include "engine/phase_aligned_synth.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

#include <fluidsynth.h>

#include "engine/sound_font.h"

namespace kv {

namespace {

constexpr int kBlock = 64;  // FluidSynth's fixed internal block (FLUID_BUFSIZE)
// The most frames asked of an instance in one call. Longer segments are drawn in pieces, and the
// alignment shift of at most 63 frames fits as well.
constexpr int kScratchFrames = 4096;

void Quiet(int, const char*, void*) {}

}  // namespace

namespace {

// FluidSynth loads sample data with OpenMP workers when the library was built with it. Loading a
// sound font once is quick enough on one thread, and OpenMP's pool would otherwise stay in the
// process (and its hand-offs are invisible to ThreadSanitizer).
void OneOpenMpThread() {
  using SetThreads = void (*)(int);
  // Looked up at run time, so nothing has to link against OpenMP; where no such function is
  // loaded, the step is skipped.
  if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
}

}  // namespace

void QuietFluidSynthLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, Quiet, nullptr);
  });
}

// Returns null with `error` set on failure. Settings and instances are stored in `self` as soon as
// they exist, so an early return releases them through the destructor.
std::unique_ptr<PhaseAlignedSynth> PhaseAlignedSynth::Create(const SynthOptions& options, std::string& error) {
  QuietFluidSynthLog();
  OneOpenMpThread();
  error = SoundFontProblem(options.soundFont);
  if (!error.empty()) return nullptr;
  std::unique_ptr<PhaseAlignedSynth> self(new PhaseAlignedSynth);
  self->sampleRate_ = options.sampleRate;
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) {
    error = "out of memory";
    return nullptr;
  }
  self->settings_ = settings;
  fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
  fluid_settings_setnum(settings, "synth.gain", options.gain);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setint(settings, "synth.polyphony", options.polyphony);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  // Only the rendering thread ever calls an instance.
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);

  // There are just 64 distinct block phases, so more instances than that would add nothing.
  const int count = std::clamp(options.instances, 1, kBlock);
  for (int i = 0; i < count; ++i) {
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
      error = "out of memory";
      return nullptr;
    }
    self->instances_.push_back({synth, 0, false});
    if (i == 0) {
      const int id = fluid_synth_sfload(synth, options.soundFont.c_str(), 1);
      if (id == FLUID_FAILED) {
        error = "the file is not a sound font the synthesizer can read";
        return nullptr;
      }
      self->sfont_ = fluid_synth_get_sfont_by_id(synth, id);
    } else {
      // The sample data is loaded once and shared; the first instance owns it.
      fluid_synth_add_sfont(synth, static_cast<fluid_sfont_t*>(self->sfont_));
      // Makes the channels choose their presets again, now from the added font. The first instance
      // gets this through the last argument of its load call.
      fluid_synth_program_reset(synth);
    }
  }
  self->scratchLeft_.assign(kScratchFrames, 0.0f);
  self->scratchRight_.assign(kScratchFrames, 0.0f);
  return self;
}

// The borrowing instances go first, each giving up the shared font before it is deleted, so that
// the font is freed once, with instance 0. The settings go last because the instances were built
// on them.
PhaseAlignedSynth::~PhaseAlignedSynth() {
  for (std::size_t i = instances_.size(); i-- > 1;) {
    if (sfont_) fluid_synth_remove_sfont(instances_[i].synth, static_cast<fluid_sfont_t*>(sfont_));
    delete_fluid_synth(instances_[i].synth);
  }
  if (!instances_.empty()) delete_fluid_synth(instances_[0].synth);
  if (settings_) delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

int PhaseAlignedSynth::ActiveVoices() const {
  int voices = 0;
  for (const auto& in : instances_) voices += fluid_synth_get_active_voice_count(in.synth);
  return voices;
}

// Data bytes are masked to 7 bits, and a Note On with velocity 0 is treated as a Note Off. System
// messages other than reset (FF) are ignored.
void PhaseAlignedSynth::SendTo(fluid_synth_t* synth, const MidiMessage& m) {
  const int channel = m.bytes[0] & 0x0F;
  const int d1 = m.bytes[1] & 0x7F;
  const int d2 = m.bytes[2] & 0x7F;
  switch (m.bytes[0] & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, d1);
      break;
    case 0x90:
      if (d2 == 0) {
        fluid_synth_noteoff(synth, channel, d1);
      } else {
        fluid_synth_noteon(synth, channel, d1, d2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, d1, d2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, d1, d2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, d1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, d1);
      break;
    case 0xE0:
      // The low 7 bits come first: data bytes 0 and 64 give 8192, the centre of the bend range.
      fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7));
      break;
    default:
      if (m.bytes[0] == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

void PhaseAlignedSynth::RenderSegment(int frames, float* left, float* right) {
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  for (auto& in : instances_) {
    // A sleeping instance costs no rendering and its `rendered` count stands still, which leaves
    // its block position free to be shifted later.
    if (!in.awake) continue;
    int done = 0;
    while (done < frames) {
      const int n = std::min(frames - done, kScratchFrames);
      fluid_synth_write_float(in.synth, n, scratchLeft_.data(), 0, 1, scratchRight_.data(), 0, 1);
      for (int i = 0; i < n; ++i) {
        left[done + i] += scratchLeft_[static_cast<std::size_t>(i)];
        right[done + i] += scratchRight_[static_cast<std::size_t>(i)];
      }
      done += n;
    }
    in.rendered += frames;
    // Checked after the whole segment is mixed, so the end of a release is kept. From here on
    // StartNote may move the instance to another phase.
    if (fluid_synth_get_active_voice_count(in.synth) == 0) in.awake = false;
  }
  position_ += frames;
}

// Awake instances advance together, and one is woken only when no awake instance is at a block
// boundary, so their phases all differ. With 64 instances all awake, every phase is covered and
// the first loop finds a match; the late case below needs fewer instances.
void PhaseAlignedSynth::StartNote(const MidiMessage& m) {
  // A sounding instance whose next block starts on this very sample plays it on time.
  for (auto& in : instances_) {
    if (in.awake && in.rendered % kBlock == 0) {
      SendTo(in.synth, m);
      return;
    }
  }
  // A silent instance is moved onto this sample's grid by rendering a few samples of silence.
  for (auto& in : instances_) {
    if (in.awake) continue;
    // With 100 frames rendered, 36 lie in the current block and 28 more reach 128. The outer
    // remainder turns a full 64 into 0 when the instance is already aligned.
    const int shift = static_cast<int>((kBlock - in.rendered % kBlock) % kBlock);
    if (shift > 0) {
      // This output is thrown away and `position_` stays put, since the shift moves one instance's
      // grid and not the mix.
      fluid_synth_write_float(in.synth, shift, scratchLeft_.data(), 0, 1, scratchRight_.data(), 0, 1);
      in.rendered += shift;
    }
    in.awake = true;
    SendTo(in.synth, m);
    return;
  }
  // Fewer instances than phases and all busy: the one whose next block comes soonest.
  Instance* best = &instances_.front();
  // Starts above the largest possible wait of 63, so some instance is always chosen; on a tie the
  // earlier one stays.
  int bestLate = kBlock;
  for (auto& in : instances_) {
    const int late = static_cast<int>((kBlock - in.rendered % kBlock) % kBlock);
    if (late < bestLate) {
      bestLate = late;
      best = &in;
    }
  }
  ++lateNotes_;
  maxLateness_ = std::max(maxLateness_, bestLate);
  SendTo(best->synth, m);
}

// Sleeping instances get these messages too, so controllers and programs stay alike wherever the
// next note lands. A Note Off has to reach them all because nothing records which instance took
// the note.
void PhaseAlignedSynth::Apply(const MidiMessage& m) {
  if (m.size == 0) return;
  if ((m.bytes[0] & 0xF0) == 0x90 && (m.bytes[2] & 0x7F) != 0) {
    StartNote(m);
    return;
  }
  for (auto& in : instances_) SendTo(in.synth, m);
}

void PhaseAlignedSynth::Render(int frames, float* left, float* right, const TimedMessage* messages, int count) {
  int done = 0;
  for (int i = 0; i < count; ++i) {
    // Keeps offsets from running backwards or past the block: a message behind `done` is applied
    // at `done`, in array order. Offsets 100, 100 and 500 in 1024 frames give segments of 100, 400
    // and 524, with both first messages applied after the first segment.
    const int at = std::clamp(messages[i].offset, done, frames);
    if (at > done) {
      RenderSegment(at - done, left + done, right + done);
      done = at;
    }
    Apply(messages[i].message);
  }
  if (done < frames) RenderSegment(frames - done, left + done, right + done);
}

}  // namespace kv
