// The offline render: notes on the sample where their tick is due, the song's end, the WAV file.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "engine/audio_file.h"
#include "engine/engine_api.h"
#include "engine/offline_render.h"
#include "engine/sound_font.h"
#include "engine/wav_file.h"
#include "platform/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kv::kSmallGmSoundFont))
      GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
    for (int line = 0; line < kv::kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
    args.patterns = doc.store.Data();
    args.kit = doc.kit.entries.data();
    args.currentPattern = &doc.currentPattern;
    args.stepTable = doc.stepTable.data();
    args.songBuffer = doc.songPlayBuffer.data();
    args.channel = 10;
    args.beatsPerMeasure = 4;
    options.soundFont = kv::kSmallGmSoundFont;
  }

  // The first sample above the threshold after at least 5 ms below it, in every `stride`-th value
  // (2 reads the left channel of interleaved stereo).
  static std::vector<std::int64_t> Onsets(const std::vector<float>& samples, std::size_t stride = 1,
                                          float threshold = 0.05f) {
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = 1 << 20;
    for (std::size_t i = 0; i < samples.size(); i += stride) {
      if (std::abs(samples[i]) > threshold) {
        if (quiet > 220) onsets.push_back(static_cast<std::int64_t>(i / stride));
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    return onsets;
  }
  static std::vector<std::int64_t> Onsets(const kv::RenderedAudio& audio) { return Onsets(audio.left); }

  // A closed hi-hat on every step at 121 BPM and 4 divisions, played twice: ticks 5466.9 samples
  // apart, so they fall on every phase of the synthesizer's 64-sample blocks. A quiet crash cymbal
  // rings under them all the time, so the synthesizer is never idle.
  void HiHatOnEveryStep() {
    doc.kit.SetKey(0, 42);
    for (int c = 0; c < 16; ++c) doc.store.Set(0, 0, c, 127);
    doc.kit.SetKey(1, 49);
    doc.store.Set(0, 1, 0, 6);
    args.divisionsPerBeat = 4;
    args.tempo = 121;
    args.mode = kv::PLAY_PATTERN;
    options.passes = 2;
  }

  // How far apart the offsets of the onsets from their ticks' samples lie (0: every note lands at
  // the same place relative to its tick).
  static std::int64_t OffsetSpread(const std::vector<std::int64_t>& onsets, const std::vector<std::int64_t>& ticks) {
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (std::size_t k = 0; k < onsets.size(); ++k) {
      const std::int64_t offset = onsets[k] - ticks[k];
      lo = std::min(lo, offset);
      hi = std::max(hi, offset);
    }
    return hi - lo;
  }

  kv::Document doc;
  kv::PlaybackArgs args;
  kv::RenderOptions options;
};

TEST_F(Render, EveryNoteStartsOnTheSampleWhereItsTickIsDue) {
  HiHatOnEveryStep();
  kv::RenderedAudio audio;
  std::string error;
  ASSERT_TRUE(kv::RenderPlayback(args, options, audio, error)) << error;
  ASSERT_EQ(audio.tickFrames.size(), 32u);
  EXPECT_EQ(audio.tickFrames[1], 5467);  // 44100 x 60 / 484 = 5466.94
  EXPECT_EQ(audio.tickFrames[31], kv::TickFrame(31, 121, 4, 44100));
  const auto onsets = Onsets(audio);
  ASSERT_EQ(onsets.size(), 32u);
  EXPECT_LE(OffsetSpread(onsets, audio.tickFrames), 1) << "onsets must lie on the tick times to the sample";
  EXPECT_EQ(audio.lateNotes, 0);
}

TEST_F(Render, ASingleFluidSynthInstanceWouldPutNotesOnItsBlockGrid) {
  // The fault the phase-aligned instances mend, shown with one instance: notes land at the next
  // 64-sample block, up to 63 samples late. One pass of the pattern shows it.
  HiHatOnEveryStep();
  options.passes = 1;
  options.instances = 1;
  kv::RenderedAudio audio;
  std::string error;
  ASSERT_TRUE(kv::RenderPlayback(args, options, audio, error)) << error;
  const auto onsets = Onsets(audio);
  ASSERT_EQ(onsets.size(), 16u);
  EXPECT_GT(OffsetSpread(onsets, audio.tickFrames), 16);
  EXPECT_GT(audio.lateNotes, 0);
}

TEST_F(Render, ASongRendersEachPatternOnceAndEndsWithItsRelease) {
  doc.songVector.fill(0);
  doc.songVector[0] = 1;
  doc.songVector[1] = 3;
  kv::FillSongPlayBuffer(doc);
  doc.store.Set(0, 0, 0, 100);
  doc.store.Set(2, 1, 15, 100);
  args.divisionsPerBeat = 4;
  args.tempo = 120;
  args.mode = kv::PLAY_SONG;
  kv::RenderedAudio audio;
  std::string error;
  ASSERT_TRUE(kv::RenderPlayback(args, options, audio, error)) << error;
  EXPECT_EQ(audio.tickFrames.size(), 32u);
  const std::int64_t end = kv::TickFrame(32, 120, 4, 44100);  // 4 s
  EXPECT_GE(static_cast<std::int64_t>(audio.left.size()), end);
  EXPECT_LT(static_cast<std::int64_t>(audio.left.size()), end + 10 * 44100);
  const auto onsets = Onsets(audio);
  ASSERT_EQ(onsets.size(), 2u);
  // Two different drums: each onset within its sample's own attack (a few ms) of its tick.
  EXPECT_NEAR(static_cast<double>(onsets[0]), static_cast<double>(audio.tickFrames[0]), 200);
  EXPECT_NEAR(static_cast<double>(onsets[1]), static_cast<double>(audio.tickFrames[31]), 200);
}

TEST_F(Render, FlacAndOggVorbisFilesHoldTheOnsetsOfTheWavFile) {
  HiHatOnEveryStep();
  kv::RenderedAudio audio;
  std::string error;
  ASSERT_TRUE(kv::RenderPlayback(args, options, audio, error)) << error;
  struct Case {
    kv::AudioFileType type;
    int container;
    int encoding;
  };
  std::vector<float> wav;
  std::vector<std::int64_t> wavOnsets;
  for (const Case c : {Case{kv::AudioFileType::kWav, SF_FORMAT_WAV, SF_FORMAT_PCM_16},
                       Case{kv::AudioFileType::kFlac, SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
                       Case{kv::AudioFileType::kOggVorbis, SF_FORMAT_OGG, SF_FORMAT_VORBIS}}) {
    SCOPED_TRACE(c.container);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(kv::EncodeAudio(c.type, audio.left, audio.right, 44100, bytes, error)) << error;
    kv::DecodedAudio decoded;
    ASSERT_TRUE(kv::DecodeAudio(bytes, decoded));
    EXPECT_EQ(decoded.format & SF_FORMAT_TYPEMASK, c.container);
    EXPECT_EQ(decoded.format & SF_FORMAT_SUBMASK, c.encoding);
    EXPECT_EQ(decoded.sampleRate, 44100);
    ASSERT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.samples.size(), 2 * audio.left.size()) << "every format keeps the length to the sample";
    switch (c.type) {
      case kv::AudioFileType::kWav:
        wav = decoded.samples;
        wavOnsets = Onsets(wav, 2);
        ASSERT_EQ(wavOnsets.size(), 32u);
        EXPECT_LE(OffsetSpread(wavOnsets, audio.tickFrames), 1) << "onsets must lie on the tick times to the sample";
        break;
      case kv::AudioFileType::kFlac:
        EXPECT_EQ(decoded.samples, wav) << "FLAC is lossless";
        break;
      case kv::AudioFileType::kOggVorbis: {
        // Lossy, with no delay: each hit starts where the WAV's does, give or take the codec's
        // smearing of an attack. (A whole-file onset count would also catch the codec's small
        // errors lifting a fading tail over the threshold, which are no hits.)
        std::int64_t worst = 0;
        for (const std::int64_t at : wavOnsets) {
          std::int64_t first = at + 64;
          for (std::int64_t i = std::max<std::int64_t>(0, at - 64); i < at + 64; ++i)
            if (std::abs(decoded.samples[2 * static_cast<std::size_t>(i)]) > 0.05f) {
              first = i;
              break;
            }
          worst = std::max(worst, std::abs(first - at));
        }
        std::printf("Ogg Vorbis: every hit within %lld samples of the WAV's onset\n", static_cast<long long>(worst));
        EXPECT_LE(worst, 2);
        break;
      }
    }
  }
}

TEST_F(Render, ArgumentsNoPlaybackCouldStartWithAndAMissingSoundFontAreRefused) {
  kv::RenderedAudio audio;
  std::string error;
  args.mode = kv::PLAY_PATTERN;
  args.divisionsPerBeat = 0;
  args.tempo = 120;
  EXPECT_FALSE(kv::RenderPlayback(args, options, audio, error));
  args.divisionsPerBeat = 4;
  options.soundFont = "/nonexistent/font.sf2";
  EXPECT_FALSE(kv::RenderPlayback(args, options, audio, error));
  EXPECT_NE(error.find("/nonexistent/font.sf2"), std::string::npos) << error;
}

TEST(WavFile, SixteenBitStereoRoundTripsWithClipping) {
  const std::vector<float> left{0.0f, 0.5f, -0.5f, 1.5f};
  const std::vector<float> right{1.0f, -1.0f, 0.25f, -2.0f};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kv::EncodeAudio(kv::AudioFileType::kWav, left, right, 44100, bytes, error)) << error;
  ASSERT_EQ(bytes.size(), 44u + 16u);
  int rate = 0, channels = 0;
  std::vector<std::int16_t> samples;
  ASSERT_TRUE(kv::DecodeWav16(bytes, rate, channels, samples));
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 32767, 16384, -32767, -16384, 8192, 32767, -32767}));
  kvtest::TempDir dir;
  ASSERT_TRUE(kv::WriteAudioFile(dir.File("out.wav"), left, right, 44100, error)) << error;
  EXPECT_EQ(kv::ReadFileBytes(dir.File("out.wav"), 1 << 20).value_or(std::vector<std::uint8_t>{}), bytes);
}

TEST(WavFile, TruncatedOrForeignBytesAreNotAWavFile) {
  std::vector<std::uint8_t> good;
  std::string error;
  ASSERT_TRUE(kv::EncodeAudio(kv::AudioFileType::kWav, {0.1f}, {0.2f}, 22050, good, error)) << error;
  int rate = 0, channels = 0;
  std::vector<std::int16_t> samples;
  for (std::size_t cut : {0u, 11u, 30u, 47u}) {
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(kv::DecodeWav16(bytes, rate, channels, samples)) << "cut at " << cut;
  }
}

}  // namespace
