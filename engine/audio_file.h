// Audio files of the rendered song: WAV (16-bit PCM), FLAC (16-bit) or Ogg Vorbis, stereo, chosen
// by the file name's extension and written through libsndfile. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/kvlib2_export.h"

namespace kv {

enum class AudioFileType { kWav, kFlac, kOggVorbis };

struct AudioFileKind {
  AudioFileType type;
  const char* extension;    // without the dot
  const char* description;  // for the file dialog's type list
};

// What Save Audio and kvtool render write, in the order the file dialog lists them.
inline constexpr AudioFileKind kAudioFileKinds[] = {
    {AudioFileType::kWav, "wav", "Wave files "},
    {AudioFileType::kFlac, "flac", "FLAC files "},
    {AudioFileType::kOggVorbis, "ogg", "Ogg Vorbis files "},
};

// The type named by the extension of `path` (in any case); nullopt for any other or none.
KVLIB2_EXPORT std::optional<AudioFileType> AudioFileTypeOf(const std::string& path);

// The refusal for a name whose extension is none of those.
KVLIB2_EXPORT std::string UnknownAudioTypeMessage(const std::string& path);

// Any thread. The bytes of a stereo file of `type` holding `left` and `right` (same length; values
// beyond -1 to 1 are clipped). False with `error` when the encoder fails.
KVLIB2_EXPORT bool EncodeAudio(AudioFileType type, const std::vector<float>& left, const std::vector<float>& right,
                               int sampleRate, std::vector<std::uint8_t>& out, std::string& error);

// Encodes by the extension of `path` and writes atomically (temporary file, then rename); false
// with `error` (naming the file) for an unknown extension or a file that cannot be written.
KVLIB2_EXPORT bool WriteAudioFile(const std::string& path, const std::vector<float>& left,
                                  const std::vector<float>& right, int sampleRate, std::string& error);

struct DecodedAudio {
  int sampleRate = 0;
  int channels = 0;
  int format = 0;              // libsndfile's SF_FORMAT_* value (container | encoding)
  std::vector<float> samples;  // interleaved, -1 to 1
};

// Reads any audio file libsndfile knows from its bytes (tests and checks); false when it cannot.
KVLIB2_EXPORT bool DecodeAudio(const std::vector<std::uint8_t>& bytes, DecodedAudio& out);

}  // namespace kv
