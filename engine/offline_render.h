// The built-in synthesizer offline: a pattern or song played through the same tick functions as a
// live playback, rendered faster than real time with every note on the sample where its tick is
// due (tick k at k x rate x 60 / (tempo x divisions), rounded, from the first tick at sample 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/kvlib2_export.h"

namespace kv {

// What KVPLAYBACK receives.
struct PlaybackArgs {
  std::uint8_t* patterns = nullptr;
  KitEntry* kit = nullptr;
  std::int16_t divisionsPerBeat = 0;
  std::int16_t tempo = 0;
  std::int16_t mode = 0;
  std::atomic<std::int16_t>* currentPattern = nullptr;
  std::int16_t channel = 10;
  std::int16_t beatsPerMeasure = 4;
  const std::int16_t* stepTable = nullptr;
  const std::int8_t* songBuffer = nullptr;
  std::int16_t songStart = 0;
};

struct RenderOptions {
  std::string soundFont;
  int sampleRate = 44100;
  double gain = 1.0;
  int passes = 1;              // pattern mode: passes of the pattern
  int instances = 64;          // synthesizer instances (64: every note on its exact sample)
  double maxTailSeconds = 10;  // the release after the last tick is rendered until silent, at most this
  // Called on the rendering thread after each block with the samples done so far and the sample
  // where the last tick's step ends (the release runs past it); answering false stops the render,
  // which then fails with the error "cancelled". Empty: no reports.
  std::function<bool(std::int64_t done, std::int64_t planned)> progress;
};

struct RenderedAudio {
  std::vector<float> left, right;
  std::vector<std::int64_t> tickFrames;  // the sample of every tick played
  std::int64_t lateNotes = 0;            // notes that could not start on their sample
  int maxLateness = 0;
};

// The sample of tick k (from 0) at this tempo, rounded to the nearest.
KVLIB2_EXPORT std::int64_t TickFrame(std::int64_t k, int tempo, int divisionsPerBeat, int sampleRate);

// Any thread (it touches no engine state but its own). False with `error` for arguments no
// playback could start with or a sound font that cannot be loaded (then SoundFontMessage, no fallback).
KVLIB2_EXPORT bool RenderPlayback(const PlaybackArgs& args, const RenderOptions& options, RenderedAudio& out,
                                  std::string& error);

}  // namespace kv
