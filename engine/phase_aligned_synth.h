// FluidSynth with notes that start on the exact sample. FluidSynth applies every event at the
// start of its next 64-sample block, so a note can land up to 63 samples (1.45 ms) late. This
// renderer runs several synthesizer instances over one shared sound font, each with its block grid
// shifted by a different number of samples, and starts each note on the instance whose grid has a
// block boundary at the note's sample. Every other message goes to all instances, so they share
// programs and controllers; All Notes Off and Note Offs take effect at each instance's next block.
// Instances without sounding voices are not rendered and are re-aligned when a note needs them.
// Reverb and chorus are off: one effects unit per instance would cost more than all the voices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/kvlib2_export.h"
#include "engine/midi_message.h"

struct _fluid_synth_t;
struct _fluid_hashtable_t;

namespace kv {

struct SynthOptions {
  std::string soundFont;
  double sampleRate = 44100;
  double gain = 1.0;
  int instances = 64;  // 64 gives every block phase its own instance: onsets on the exact sample
  int polyphony = 64;  // per instance
};

// A message due `offset` samples into the block being rendered.
struct TimedMessage {
  int offset = 0;
  MidiMessage message;
};

class KVLIB2_EXPORT PhaseAlignedSynth {
 public:
  // Not real-time: loads the sound font once for all the instances and makes them. nullptr with
  // `error` saying why in words that follow the file's name ("the file is not a sound font").
  static std::unique_ptr<PhaseAlignedSynth> Create(const SynthOptions& options, std::string& error);
  ~PhaseAlignedSynth();
  PhaseAlignedSynth(const PhaseAlignedSynth&) = delete;
  PhaseAlignedSynth& operator=(const PhaseAlignedSynth&) = delete;

  // The rendering thread (the audio callback or an offline render): writes `frames` samples to
  // `left` and `right`, applying `messages` (sorted by offset, each within 0 to frames - 1) on their
  // samples. Never allocates.
  void Render(int frames, float* left, float* right, const TimedMessage* messages, int count);

  // Voices sounding in all instances (an offline render stops its tail when this reaches 0).
  int ActiveVoices() const;
  // Samples rendered so far.
  std::int64_t Position() const { return position_; }
  double SampleRate() const { return sampleRate_; }
  // How many notes could not get an instance on their phase and started late, and by how many
  // samples at most (both 0 with 64 instances).
  std::int64_t LateNotes() const { return lateNotes_; }
  int MaxLateness() const { return maxLateness_; }

 private:
  struct Instance {
    _fluid_synth_t* synth = nullptr;
    std::int64_t rendered = 0;  // samples this instance has produced; its blocks start at multiples of 64
    bool awake = false;
  };

  PhaseAlignedSynth() = default;
  void RenderSegment(int frames, float* left, float* right);
  void Apply(const MidiMessage& m);
  void StartNote(const MidiMessage& m);
  static void SendTo(_fluid_synth_t* synth, const MidiMessage& m);

  void* settings_ = nullptr;  // fluid_settings_t
  void* sfont_ = nullptr;     // fluid_sfont_t, owned by the first instance
  std::vector<Instance> instances_;
  std::vector<float> scratchLeft_, scratchRight_;
  std::int64_t position_ = 0;
  double sampleRate_ = 44100;
  std::int64_t lateNotes_ = 0;
  int maxLateness_ = 0;
};

// Quiets FluidSynth's own logging (once per process); the engine reports its errors itself.
void QuietFluidSynthLog();

}  // namespace kv
