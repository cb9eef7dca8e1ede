// Which sound font the built-in synthesizer plays: the default order of the installed fonts, the
// stored choice, and a font that cannot be played (the message names it, a default plays instead).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/builtin_synth.h"
#include "engine/device_config.h"
#include "engine/sound_font.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and the
// next line can already read it. Binary mode and the string's own length keep zero bytes as they
// are.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The system's font folder is replaced by a folder of the test's own, whose fonts are links to the
// small GM font: no big font is shipped or needed.
class SoundFonts : public ::testing::Test {
 protected:
  // The fatal failure returns from SetUp, and googletest then skips the test body, so no test runs
  // with links that point nowhere. Removing the profile keeps a choice stored by an earlier test
  // from counting as this one's.
  void SetUp() override {
    if (!fs::exists(kv::kSmallGmSoundFont)) GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
    UseFontFolder(fonts);
    std::remove(kv::ProfilePath().c_str());
  }
  void TearDown() override { unsetenv("KVPRO_SOUNDFONT_DIR"); }
  static void UseFontFolder(const kvtest::TempDir& folder) { setenv("KVPRO_SOUNDFONT_DIR", folder.path().c_str(), 1); }
  // The link's name is what the default order goes by, while its contents are those of the small
  // font whatever it is called.
  static void Install(const kvtest::TempDir& folder, const std::string& name) {
    fs::create_symlink(kv::kSmallGmSoundFont, folder.File(name));
  }

  kvtest::TempDir fonts;
  kvtest::TempDir files;
};

// Each case runs in a folder of its own, so no link from the case before is left. The first case
// installs both known fonts and expects FluidR3_GM.sf2; a font of another name, like an empty
// folder, gives the empty string.
TEST_F(SoundFonts, TheDefaultIsTheBestInstalledFontInTheDocumentedOrder) {
  struct Case {
    std::vector<std::string> installed;
    std::string chosen;  // empty: none
  };
  for (const Case& c :
       {Case{{"FluidR3_GM.sf2", "TimGM6mb.sf2"}, "FluidR3_GM.sf2"}, Case{{"TimGM6mb.sf2"}, "TimGM6mb.sf2"},
        Case{{"FluidR3_GM.sf2"}, "FluidR3_GM.sf2"}, Case{{"Other.sf2"}, ""}, Case{{}, ""}}) {
    kvtest::TempDir folder;
    for (const auto& name : c.installed) Install(folder, name);
    UseFontFolder(folder);
    const std::string expected = c.chosen.empty() ? "" : folder.File(c.chosen);
    SCOPED_TRACE(c.installed.size());
    EXPECT_EQ(kv::DefaultSoundFont(), expected);
    EXPECT_EQ(kv::ConfiguredSoundFont(), expected) << "with nothing stored the default plays";
  }
}

// Mine.sf2 is not created: a stored path is answered as it stands, without a look at the disk.
// Storing an empty string counts as no choice, so the default comes back.
TEST_F(SoundFonts, AStoredChoiceWinsOverTheDefault) {
  Install(fonts, "TimGM6mb.sf2");
  const std::string mine = files.File("Mine.sf2");
  kv::WriteProfileString(kv::kMidiSection, "Sound Font", mine, kv::ProfilePath());
  EXPECT_EQ(kv::ConfiguredSoundFont(), mine);
  kv::WriteProfileString(kv::kMidiSection, "Sound Font", "", kv::ProfilePath());
  EXPECT_EQ(kv::ConfiguredSoundFont(), fonts.File("TimGM6mb.sf2"));
}

TEST_F(SoundFonts, AFileThatCannotBeAFontSaysWhy) {
  WriteBytes(files.File("empty.sf2"), "");
  WriteBytes(files.File("notes.sf2"), "this is a text file, not a sound font\n");
  // The length is given because the literal holds zero bytes and would otherwise end at the first.
  // The 12 bytes are a RIFF header with size 4 and the form type WAVE, so the outer tag alone must
  // not pass for a sound font.
  WriteBytes(files.File("sound.sf2"), std::string("RIFF\x04\0\0\0WAVE", 12));
  struct Case {
    std::string path;
    std::string why;
  };
  // The reasons are compared whole, and an empty reason means the file may be tried, as for the
  // real font in the last case.
  for (const Case& c :
       {Case{files.File("missing.sf2"), "the file does not exist"}, Case{files.path(), "it is not a file"},
        Case{files.File("empty.sf2"), "the file is not a sound font"},
        Case{files.File("notes.sf2"), "the file is not a sound font"},
        Case{files.File("sound.sf2"), "the file is not a sound font"}, Case{kv::kSmallGmSoundFont, ""}}) {
    EXPECT_EQ(kv::SoundFontProblem(c.path), c.why) << c.path;
  }
}

// The loudest sample of a snare hit on the drum channel.
float Loudness(kv::PhaseAlignedSynth& synth) {
  std::vector<float> left(8192), right(8192);
  // Status 0x99 is a Note On on channel 10, here with key 38 at full velocity. Only the left
  // channel is searched for the peak, which is enough to tell sound from silence.
  const kv::TimedMessage hit{0, kv::MidiMessage::Short(0x99, 38, 127)};
  synth.Render(static_cast<int>(left.size()), left.data(), right.data(), &hit, 1);
  float peak = 0;
  for (float v : left) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST_F(SoundFonts, ABadFontIsNamedInTheMessageAndTheDefaultPlaysInstead) {
  Install(fonts, "TimGM6mb.sf2");
  WriteBytes(files.File("notes.sf2"), "this is a text file, not a sound font\n");
  // The right header over nothing the synthesizer can use.
  WriteBytes(files.File("broken.sf2"), std::string("RIFF\x10\0\0\0sfbkLIST\x04\0\0\0INFO", 24));
  struct Case {
    std::string font;
    std::string why;
  };
  // The first two fonts are turned down for the reasons SoundFontProblem gives. broken.sf2 carries
  // the sfbk form type and a size of 16 that matches what follows (sfbk, LIST, a length, INFO), so
  // it is the synthesizer that refuses it, with another reason.
  for (const Case& c : {Case{files.File("missing.sf2"), "the file does not exist"},
                        Case{files.File("notes.sf2"), "the file is not a sound font"},
                        Case{files.File("broken.sf2"), "not a sound font the synthesizer can read"}}) {
    SCOPED_TRACE(c.font);
    kv::SynthOptions options;
    options.soundFont = c.font;
    options.instances = 4;
    std::string report;
    auto synth = kv::CreateSynthOrFallback(options, report);
    // This must be an ASSERT, because Loudness dereferences the pointer below.
    ASSERT_TRUE(synth) << report;
    EXPECT_NE(report.find("\"" + c.font + "\""), std::string::npos) << report;
    EXPECT_NE(report.find(c.why), std::string::npos) << report;
    // The full path of the default is expected, so the user can tell which file is heard.
    EXPECT_NE(report.find("It plays the sound font \"" + fonts.File("TimGM6mb.sf2") + "\" instead."), std::string::npos)
        << report;
    EXPECT_GT(Loudness(*synth), 0.05f) << "the fallback font must sound";
  }
}

TEST_F(SoundFonts, AGoodFontPlaysWithoutAWord) {
  kv::SynthOptions options;
  options.soundFont = kv::kSmallGmSoundFont;
  options.instances = 4;
  std::string report;
  auto synth = kv::CreateSynthOrFallback(options, report);
  ASSERT_TRUE(synth);
  // An empty report is how a caller knows that the chosen font itself is playing.
  EXPECT_EQ(report, "");
  EXPECT_GT(Loudness(*synth), 0.05f);
}

// No font is installed here, so there is nothing to fall back to. The first message is compared
// whole; the second, for an empty font name, must list the default candidates with their full
// paths.
TEST_F(SoundFonts, WithNoDefaultInstalledABadFontGivesNoSynthesizerAndTheMessageSaysWhy) {
  kv::SynthOptions options;
  options.soundFont = files.File("missing.sf2");
  std::string report;
  EXPECT_FALSE(kv::CreateSynthOrFallback(options, report));
  EXPECT_EQ(report, "The built-in synthesizer cannot play the sound font \"" + options.soundFont +
                        "\": the file does not exist.");
  options.soundFont = kv::ConfiguredSoundFont();  // nothing stored, nothing installed
  EXPECT_FALSE(kv::CreateSynthOrFallback(options, report));
  EXPECT_NE(report.find("none is chosen in Device Configuration and none of " + fonts.File("FluidR3_GM.sf2") + ", " +
                        fonts.File("TimGM6mb.sf2") + " is installed"),
            std::string::npos)
      << report;
}

}  // namespace
