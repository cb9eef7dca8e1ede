// The song as audio: rendered by the built-in synthesizer offline, through the same routine as
// `kvtool render --song` (every note on the sample where its tick is due), into the bytes of a
// stereo WAV, FLAC or Ogg Vorbis file. No window; it links the engine, so it lives beside the windows.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/audio_file.h"

namespace kv {

inline constexpr int kAudioSampleRate = 44100;

// What the render reads, copied out of the document, so the render can run on a thread of its own
// while the document stays the UI thread's (and the engine's, should a playback run).
struct SongRenderJob {
  std::vector<std::uint8_t> store;
  std::array<KitEntry, kKitEntries> kit{};
  std::array<std::int16_t, 75> stepTable{};
  std::array<std::int8_t, 600> songBuffer{};
  std::atomic<std::int16_t> currentPattern{0};
  std::int16_t divisionsPerBeat = 8;
  std::int16_t tempo = 100;
  std::int16_t beatsPerMeasure = 4;
  std::int16_t channel = 10;
  std::string soundFont;
  AudioFileType type = AudioFileType::kWav;
};

// UI thread: the job for the whole song of `doc` from its first entry, with `soundFont`, for a file
// of `type`.
std::unique_ptr<SongRenderJob> MakeSongRenderJob(const Document& doc, const std::string& soundFont, AudioFileType type);

enum class AudioRenderStatus { kOk, kCancelled, kNoSoundFont, kNoMemory, kFailed };

struct SongAudio {
  AudioRenderStatus status = AudioRenderStatus::kFailed;
  std::vector<std::uint8_t> bytes;  // the file's, when kOk
  std::string error;                // kNoSoundFont: the whole message, naming the font
};

// Any thread (it touches only the job). `progress` is called on that thread as in RenderOptions
// (samples done, samples planned); answering false cancels the render.
SongAudio RenderSongAudio(SongRenderJob& job, const std::function<bool(std::int64_t, std::int64_t)>& progress);

}  // namespace kv
