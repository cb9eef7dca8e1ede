#include "app/audio_export.h"

#include <new>

#include "engine/engine_api.h"
#include "engine/offline_render.h"
#include "engine/sound_font.h"

namespace kv {

std::unique_ptr<SongRenderJob> MakeSongRenderJob(const Document& doc, const std::string& soundFont,
                                                 AudioFileType type) {
  auto job = std::make_unique<SongRenderJob>();
  job->store.resize(kStoreBytes);
  for (std::size_t i = 0; i < job->store.size(); ++i) job->store[i] = doc.store.ByteAt(i);
  for (int line = 0; line < kKitEntries; ++line) {
    job->kit[line] = doc.kit.entries[line];
    job->kit[line].key = doc.kit.Key(line);
  }
  job->stepTable = doc.stepTable;
  // As song play fills the lent buffer, but into the job's own: the engine may be reading that one.
  job->songBuffer.fill(-1);
  for (int i = 0; i < kSongEntries; ++i) job->songBuffer[i] = static_cast<std::int8_t>(doc.songVector[i] - 1);
  job->divisionsPerBeat = doc.divisionsPerBeat;
  job->tempo = doc.tempo;
  job->beatsPerMeasure = doc.beatsPerMeasure;
  job->channel = doc.midiChannel;
  job->soundFont = soundFont;
  job->type = type;
  return job;
}

SongAudio RenderSongAudio(SongRenderJob& job, const std::function<bool(std::int64_t, std::int64_t)>& progress) {
  SongAudio result;
  // A file is a lasting thing: it is not made with another font than the one chosen.
  if (const std::string why = SoundFontProblem(job.soundFont); !why.empty()) {
    result.status = AudioRenderStatus::kNoSoundFont;
    result.error = SoundFontMessage(job.soundFont, why, "");
    return result;
  }
  PlaybackArgs args;
  args.patterns = job.store.data();
  args.kit = job.kit.data();
  args.divisionsPerBeat = job.divisionsPerBeat;
  args.tempo = job.tempo;
  args.mode = PLAY_SONG;
  args.currentPattern = &job.currentPattern;
  args.channel = job.channel;
  args.beatsPerMeasure = job.beatsPerMeasure;
  args.stepTable = job.stepTable.data();
  args.songBuffer = job.songBuffer.data();
  args.songStart = 0;
  RenderOptions options;
  options.soundFont = job.soundFont;
  options.sampleRate = kAudioSampleRate;
  bool cancelled = false;
  options.progress = [&](std::int64_t done, std::int64_t planned) {
    cancelled = progress && !progress(done, planned);
    return !cancelled;
  };
  // A song of 300 slow measures is hours of samples: running out of memory is an answer, not a crash.
  try {
    RenderedAudio audio;
    if (!RenderPlayback(args, options, audio, result.error)) {
      // The arguments come from a document, so what fails is the sound font (a file that is no sound font).
      if (cancelled)
        result.status = AudioRenderStatus::kCancelled;
      else
        result.status = result.error.find(job.soundFont) != std::string::npos ? AudioRenderStatus::kNoSoundFont
                                                                              : AudioRenderStatus::kFailed;
      return result;
    }
    if (progress &&
        !progress(static_cast<std::int64_t>(audio.left.size()), static_cast<std::int64_t>(audio.left.size()))) {
      result.status = AudioRenderStatus::kCancelled;
      return result;
    }
    if (!EncodeAudio(job.type, audio.left, audio.right, kAudioSampleRate, result.bytes, result.error)) {
      result.status = AudioRenderStatus::kFailed;
      return result;
    }
  } catch (const std::bad_alloc&) {
    result.bytes.clear();
    result.status = AudioRenderStatus::kNoMemory;
    return result;
  }
  result.status = AudioRenderStatus::kOk;
  return result;
}

}  // namespace kv
