/*
 * Encodes two float channels into a stereo file image and decodes such images back, with
 * libsndfile working on byte vectors instead of disk files. The callbacks handed over by MemoryIo
 * share one MemoryFile, which lives on the stack of EncodeAudio or DecodeAudio and so must outlast
 * the libsndfile handle. WriteAudioFile picks the type from the path, encodes fully in memory and
 * only then touches the disk, so a failed encode leaves an existing file as it was.
 */
#include "engine/audio_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <sndfile.h>

#include "platform/file_io.h"

namespace kv {

namespace {

// libsndfile reads and writes through these, so a file is made in memory and saved atomically.
struct MemoryFile {
  // EncodeAudio sets this pointer and DecodeAudio sets the other; with both null, Size() would
  // dereference null.
  std::vector<std::uint8_t>* bytes = nullptr;  // writing: grows as needed
  const std::vector<std::uint8_t>* source = nullptr;
  // May lie past the end after a Seek: Read then returns 0, and Write fills the gap with zeros.
  sf_count_t position = 0;

  std::size_t Size() const { return bytes ? bytes->size() : source->size(); }
};

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->Size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  if (whence == SEEK_END) base = static_cast<sf_count_t>(f->Size());
  const sf_count_t target = base + offset;
  // A target before the start is refused and the position stays where it was.
  if (target < 0) return -1;
  f->position = target;
  return target;
}

sf_count_t Read(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->Size());
  if (count <= 0 || f->position >= size) return 0;
  // A read near the end is cut short: at position 8 of 10 bytes, a request for 4 gives 2.
  const sf_count_t n = std::min(count, size - f->position);
  const std::uint8_t* data = f->bytes ? f->bytes->data() : f->source->data();
  std::memcpy(ptr, data + f->position, static_cast<std::size_t>(n));
  f->position += n;
  return n;
}

sf_count_t Write(const void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (!f->bytes || count <= 0) return 0;
  const auto end = static_cast<std::size_t>(f->position + count);
  // Grows only past the end, so seeking back to rewrite a header keeps the data behind it.
  if (end > f->bytes->size()) f->bytes->resize(end);
  std::memcpy(f->bytes->data() + f->position, ptr, static_cast<std::size_t>(count));
  f->position += count;
  return count;
}

sf_count_t Tell(void* user) {
  return static_cast<MemoryFile*>(user)->position;
}

SF_VIRTUAL_IO MemoryIo() {
  // The initialiser is positional: this order must match the fields of SF_VIRTUAL_IO.
  return SF_VIRTUAL_IO{Length, Seek, Read, Write, Tell};
}

int SndfileFormat(AudioFileType type) {
  switch (type) {
    case AudioFileType::kWav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioFileType::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFileType::kOggVorbis:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  }
  return 0;
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which bytes of non-ASCII names can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::optional<AudioFileType> AudioFileTypeOf(const std::string& path) {
  // The extension keeps its dot, and a file named just ".wav" has none, so it gives nullopt.
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  for (const auto& kind : kAudioFileKinds)
    if (extension == std::string(".") + kind.extension) return kind.type;
  return std::nullopt;
}

std::string UnknownAudioTypeMessage(const std::string& path) {
  return path + ": audio is written as WAV, FLAC or Ogg Vorbis; the file name must end in .wav, .flac or .ogg.";
}

bool EncodeAudio(AudioFileType type, const std::vector<float>& left, const std::vector<float>& right, int sampleRate,
                 std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  MemoryFile file;
  file.bytes = &out;
  SF_VIRTUAL_IO io = MemoryIo();
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SndfileFormat(type);
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sf) {
    error = std::string("the audio encoder refused: ") + sf_strerror(nullptr);
    return false;
  }
  if (type == AudioFileType::kOggVorbis) {
    // Quality 0.8 of 1 (about 256 kbit/s): transients of drums keep their attack.
    double level = 0.2;
    // libsndfile's level runs opposite to Vorbis quality: 1 - 0.2 = 0.8. It must be set before the
    // first write.
    sf_command(sf, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  // If the lengths differ, the tail of the longer channel is dropped.
  const std::size_t frames = std::min(left.size(), right.size());
  constexpr std::size_t kChunk = 4096;
  // 16-bit files get their integers from here, so WAV and FLAC hold the very same samples (the
  // encoders' own float conversions differ by one step) and full scale stays symmetric.
  const bool pcm = type != AudioFileType::kOggVorbis;
  std::vector<float> floats(pcm ? 0 : 2 * kChunk);
  std::vector<short> shorts(pcm ? 2 * kChunk : 0);
  bool ok = true;
  for (std::size_t at = 0; at < frames && ok; at += kChunk) {
    // 10000 frames go out as 4096, 4096 and 1808.
    const std::size_t n = std::min(kChunk, frames - at);
    for (std::size_t i = 0; i < n; ++i) {
      const float l = std::clamp(left[at + i], -1.0f, 1.0f);
      const float r = std::clamp(right[at + i], -1.0f, 1.0f);
      if (pcm) {
        // Full scale maps to 32767 and -32767; 0.5 gives 16383.5, which lround takes to 16384.
        shorts[2 * i] = static_cast<short>(std::lround(l * 32767.0f));
        shorts[2 * i + 1] = static_cast<short>(std::lround(r * 32767.0f));
      } else {
        floats[2 * i] = l;
        floats[2 * i + 1] = r;
      }
    }
    const auto count = static_cast<sf_count_t>(n);
    // The writef calls count frames, not values: n frames take 2n interleaved entries.
    ok = (pcm ? sf_writef_short(sf, shorts.data(), count) : sf_writef_float(sf, floats.data(), count)) == count;
  }
  // The error text must be fetched while the handle is still open.
  if (!ok) error = std::string("the audio encoder failed: ") + sf_strerror(sf);
  // Closing comes first in the condition so that it happens after a failed write too; the earlier
  // message is then kept.
  if (sf_close(sf) != 0 && ok) {
    error = "the audio encoder failed to finish the file";
    ok = false;
  }
  if (!ok) out.clear();
  return ok;
}

bool WriteAudioFile(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                    int sampleRate, std::string& error) {
  const auto type = AudioFileTypeOf(path);
  if (!type) {
    error = UnknownAudioTypeMessage(path);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!EncodeAudio(*type, left, right, sampleRate, bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  if (!WriteFileAtomically(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool DecodeAudio(const std::vector<std::uint8_t>& bytes, DecodedAudio& out) {
  MemoryFile file;
  file.source = &bytes;
  SF_VIRTUAL_IO io = MemoryIo();
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) return false;
  // A header may claim any length: no more samples than a day of stereo at 192 kHz.
  constexpr sf_count_t kMaxSamples = static_cast<sf_count_t>(192000) * 86400 * 2;
  // Channels are checked before they divide, and dividing the limit avoids overflow in frames
  // times channels.
  if (info.channels <= 0 || info.frames < 0 || info.frames > kMaxSamples / info.channels) {
    sf_close(sf);
    return false;
  }
  // Earlier failures leave the caller's struct untouched; from here on it is overwritten.
  out.sampleRate = info.samplerate;
  out.channels = info.channels;
  out.format = info.format;
  out.samples.assign(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels), 0.0f);
  const sf_count_t read = sf_readf_float(sf, out.samples.data(), info.frames);
  sf_close(sf);
  // A short read keeps the frames that were decoded, though the result is false; a negative count
  // becomes 0 before the unsigned cast.
  out.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) * static_cast<std::size_t>(info.channels));
  return read == info.frames;
}

}  // namespace kv
