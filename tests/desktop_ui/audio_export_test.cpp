/*
 * Runs the Save Audio command from the frame down to the file on disk, then decodes the file and
 * looks at the dialogs and messages that were shown. A test fills the document, queues the answer
 * to the file dialog and dispatches the command, which returns only once the file is written,
 * cancelled or refused. The song is a list of pattern numbers counted from 1, in which 0 means no
 * pattern. The lists of shown dialogs and messages grow during a test, so their sizes tell how
 * often the user was asked or told something.
 */
#include <sndfile.h>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

#include "app/menus.h"
#include "document/commands.h"
#include "engine/audio_file.h"
#include "engine/offline_render.h"
#include "engine/sound_font.h"
#include "engine/wav_file.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class SaveAudio : public kvtest::FrameFixture {
 protected:
  void SetUp() override {
    // A missing sound font fails the test instead of skipping it, so a run cannot pass without
    // having rendered anything. The macro returns from SetUp and the test body does not run.
    if (!fs::exists(kSmallGmSoundFont)) GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
    FrameFixture::SetUp();
    ClearShownMessageBoxes();
    ClearShownFileDialogs();
  }

  // The song as Save Audio writes it, or empty when no file came out.
  std::vector<std::int16_t> SaveAudioTo(const std::string& path, int* rate = nullptr) {
    // Must be queued before the command is dispatched, because the file dialog is answered during
    // that call.
    PushFileDialogAnswer(QString::fromStdString(path));
    frame().DispatchCommand(cmd::SaveAudio);
    const auto bytes = ReadFileBytes(path, 1u << 30);
    // The tests of failed saves rely on this empty result; the caller's rate is then left as it
    // was.
    if (!bytes) return {};
    int sampleRate = 0, channels = 0;
    std::vector<std::int16_t> samples;
    // EXPECT and not ASSERT, because the fatal macros can only be used in functions that return
    // void.
    EXPECT_TRUE(DecodeWav16(*bytes, sampleRate, channels, samples));
    EXPECT_EQ(channels, 2);
    if (rate) *rate = sampleRate;
    return samples;
  }

  // The first sample of the left channel above the threshold after at least 5 ms below it.
  static std::vector<std::int64_t> Onsets(const std::vector<std::int16_t>& stereo, int threshold = 1638) {
    std::vector<std::int64_t> onsets;
    // Starts as a long silence, so a hit on the very first sample counts as an onset.
    std::int64_t quiet = 1 << 20;
    // The samples are interleaved left and right, so steps of two stay on the left channel, and i
    // / 2 is the time in frames.
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
      if (std::abs(stereo[i]) > threshold) {
        // At 44100 Hz, 220 frames are just under 5 ms. Shorter dips, such as the wave of a ringing
        // hit passing through zero, do not start a new onset. The default threshold of 1638 is
        // about 5 % of full scale.
        if (quiet > 220) onsets.push_back(static_cast<std::int64_t>(i / 2));
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    return onsets;
  }

  // A folder's names, to see that nothing (not even a temporary file) was left in it.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The file system gives the names in no set order, so they are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Each test gets a fixture object of its own and with it a fresh folder.
  kvtest::TempDir dir;
};

TEST_F(SaveAudio, TheItemFollowsImportMidiFileInBothFileMenus) {
  for (const bool patternMenu : {true, false}) {
    const std::vector<MenuPopup> table = MenuTable(patternMenu);
    const std::vector<MenuItem>& items = table.front().items;
    const auto import =
        std::find_if(items.begin(), items.end(), [](const MenuItem& i) { return i.command == cmd::ImportMidiFile; });
    ASSERT_NE(import, items.end());
    // The item after the import is read below, so the import must not be the last one.
    ASSERT_NE(import + 1, items.end());
    EXPECT_STREQ((import + 1)->text, "Save &Audio...");
    EXPECT_EQ((import + 1)->command, cmd::SaveAudio);
  }
}

TEST_F(SaveAudio, AnEmptySongShowsMessage6AndAsksForNoFile) {
  // No pattern at all in the song. The command has to notice this before it asks for a file name.
  doc().songVector.fill(0);
  frame().DispatchCommand(cmd::SaveAudio);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "No SONG vector is set up!");
  EXPECT_TRUE(ShownFileDialogs().empty());
}

TEST_F(SaveAudio, EveryHitOfTheSongStartsOnTheSampleOfItsTick) {
  // Closed hi-hat (line 6 of the standard kit) on every step of two patterns, played 2, 1, 2 at
  // 121 BPM and 4 divisions: ticks 5466.9 samples apart, on every phase of the synthesizer's blocks.
  doc().divisionsPerBeat = 4;
  // One tick is 44100 * 60 / (121 * 4) = 5466.9 samples. As this is not a whole number, rounding
  // each tick and adding up would drift away from the true times.
  doc().tempo = 121;
  frame().DispatchCommand(cmd::NewPattern);
  for (int pattern : {0, 1})
    for (int step = 0; step < 16; ++step) doc().store.Set(pattern, 6, step, 127);
  // A quiet crash cymbal rings under them, so the synthesizer is never idle.
  doc().store.Set(1, 15, 0, 6);
  doc().songVector.fill(0);
  doc().songVector[0] = 2;
  doc().songVector[1] = 1;
  doc().songVector[2] = 2;
  // Reset after the edits above, so that only the save could set it again.
  doc().modified = false;
  int rate = 0;
  const auto samples = SaveAudioTo(dir.File("song.wav"), &rate);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(rate, 44100);
  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  EXPECT_EQ(ShownFileDialogs()[0].title, "Save Audio");
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_FALSE(doc().modified);  // writing audio does not edit the document

  const auto onsets = Onsets(samples);
  // Three measures of 16 steps. The cymbal at loudness 6 has to stay below the threshold, or it
  // would hide the gaps between the hits.
  ASSERT_EQ(onsets.size(), 48u);
  std::int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (std::size_t k = 0; k < onsets.size(); ++k) {
    // Hit k belongs to tick k. The sound may need a moment to rise above the threshold, so the
    // offset itself is free, but it must be the same for every hit to within one sample.
    const std::int64_t offset = onsets[k] - TickFrame(static_cast<std::int64_t>(k), 121, 4, 44100);
    lo = std::min(lo, offset);
    hi = std::max(hi, offset);
  }
  EXPECT_LE(hi - lo, 1) << "onsets must lie on the tick times to the sample";
  // No hit may be heard before its tick.
  EXPECT_GE(lo, 0);
  // The three measures, then the release: no more than the render's tail after them.
  const std::int64_t end = TickFrame(48, 121, 4, 44100);
  EXPECT_GE(static_cast<std::int64_t>(samples.size() / 2), end);
  // The song ends after 48 * 5466.9, about 262413 frames or 6 seconds; the release may add less
  // than 11 seconds.
  EXPECT_LT(static_cast<std::int64_t>(samples.size() / 2), end + 11 * 44100);
}

TEST_F(SaveAudio, CancelLeavesNoFileAndAnOldFileAsItWas) {
  // 300 slow measures: minutes of audio, so Cancel always comes first.
  doc().tempo = 40;
  for (int step = 0; step < 32; ++step) doc().store.Set(0, 0, step, 90);
  // At 40 BPM a measure of four beats lasts 6 seconds, so 300 of them make 30 minutes.
  doc().songVector.fill(1);
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  ASSERT_TRUE(WriteFileAtomically(dir.File("kept.wav"), old));
  // Listed after the old file is written, so the same list serves both cases: new.wav must not
  // appear and kept.wav must remain.
  const auto before = Names(dir.path());

  struct Case {
    const char* file;
    bool byButton;  // else Escape, which closes the dialog as cancelled
  };
  for (const Case& c : {Case{"new.wav", true}, Case{"kept.wav", false}}) {
    SCOPED_TRACE(c.file);
    // Stays at -1 when the dialog is never seen, which differs from a dialog seen at 0.
    int maxValue = -1;
    bool cancelled = false;
    // The dispatch below does not return before the save is over, so the cancelling has to come
    // from a timer that fires while the progress dialog runs.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = frame().findChild<QProgressDialog*>("SAVEAUDIO");
      // The first ticks may come before the dialog exists, and later ones after the cancel, which
      // must be given only once.
      if (!dialog || cancelled) return;
      maxValue = std::max(maxValue, dialog->value());
      // Once the render is under way, as a user would.
      if (dialog->value() > 0) {
        EXPECT_TRUE(dialog->isVisible());
        cancelled = true;
        if (auto* button = dialog->findChild<QPushButton*>(); button && c.byButton)
          QTest::mouseClick(button, Qt::LeftButton);
        else
          QTest::keyClick(dialog, Qt::Key_Escape);
      }
    });
    watch.start();
    PushFileDialogAnswer(QString::fromStdString(dir.File(c.file)));
    frame().DispatchCommand(cmd::SaveAudio);
    watch.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_GT(maxValue, 0);
    EXPECT_LT(maxValue, 1000);
    EXPECT_EQ(Names(dir.path()), before);
    // The old content is compared too, since an overwritten file would still have the same name.
    EXPECT_EQ(ReadFileBytes(dir.File("kept.wav"), 100), old);
    // A cancel is the user's own choice and is not reported as an error.
    EXPECT_TRUE(ShownMessageBoxes().empty());
  }
}

TEST_F(SaveAudio, AMissingSoundFontIsReportedAndWritesNothing) {
  // Changed after the frame is up, so the path must be read when saving and not only at the start.
  WriteProfileString("Midi Settings", "Sound Font", dir.File("none.sf2"), ProfilePath());
  doc().store.Set(0, 0, 0, 127);
  doc().songVector.fill(0);
  doc().songVector[0] = 1;
  EXPECT_TRUE(SaveAudioTo(dir.File("song.wav")).empty());
  EXPECT_FALSE(fs::exists(dir.File("song.wav")));
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_TRUE(ShownMessageBoxes()[0].text.contains(QString::fromStdString(dir.File("none.sf2"))))
      << ShownMessageBoxes()[0].text.toStdString();
  // Put back so that the missing path does not stay in the profile after this test.
  WriteProfileString("Midi Settings", "Sound Font", kSmallGmSoundFont, ProfilePath());
}

TEST_F(SaveAudio, TheTypeListOffersWavFlacAndOggAndTheExtensionChoosesTheFile) {
  doc().store.Set(0, 0, 0, 127);
  doc().songVector.fill(0);
  doc().songVector[0] = 1;
  struct Case {
    const char* name;
    int container;
  };
  // The upper-case .OGG shows that the extension is matched without regard to case.
  for (const Case c : {Case{"song.flac", SF_FORMAT_FLAC}, Case{"song.OGG", SF_FORMAT_OGG}}) {
    SCOPED_TRACE(c.name);
    // Emptied in each pass, so that the count of one below holds for the second file as well.
    ClearShownFileDialogs();
    PushFileDialogAnswer(QString::fromStdString(dir.File(c.name)));
    frame().DispatchCommand(cmd::SaveAudio);
    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    const FileDialogOptions& shown = ShownFileDialogs()[0];
    EXPECT_EQ(shown.filterDescription + "(" + shown.filterPattern + ")", "Wave files (*.wav)");
    ASSERT_EQ(shown.moreTypes.size(), 2u);
    EXPECT_EQ(shown.moreTypes[0].description + "(*." + shown.moreTypes[0].extension + ")", "FLAC files (*.flac)");
    EXPECT_EQ(shown.moreTypes[1].description + "(*." + shown.moreTypes[1].extension + ")", "Ogg Vorbis files (*.ogg)");
    const auto bytes = ReadFileBytes(dir.File(c.name), 1u << 30);
    ASSERT_TRUE(bytes);
    DecodedAudio audio;
    ASSERT_TRUE(DecodeAudio(*bytes, audio));
    // The mask keeps the container and drops the sample coding. This looks at what was written, so
    // a WAV file under a .flac name would fail.
    EXPECT_EQ(audio.format & SF_FORMAT_TYPEMASK, c.container);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_TRUE(ShownMessageBoxes().empty());
  }
}

TEST_F(SaveAudio, AnotherExtensionIsRefusedWithAMessageAndNothingIsWritten) {
  doc().store.Set(0, 0, 0, 127);
  doc().songVector.fill(0);
  doc().songVector[0] = 1;
  // Taken before the attempt, so a temporary file left behind would show up as a difference.
  const auto before = Names(dir.path());
  PushFileDialogAnswer(QString::fromStdString(dir.File("song.mp3")));
  frame().DispatchCommand(cmd::SaveAudio);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text.toStdString(),
            dir.File("song.mp3") +
                ": audio is written as WAV, FLAC or Ogg Vorbis; the file name must end in .wav, .flac or .ogg.");
  EXPECT_EQ(Names(dir.path()), before);
  EXPECT_EQ(frame().findChild<QProgressDialog*>("SAVEAUDIO"), nullptr) << "nothing is rendered";
}

TEST_F(SaveAudio, AFolderThatCannotBeWrittenShowsMessage1) {
  doc().store.Set(0, 0, 0, 127);
  doc().songVector.fill(0);
  doc().songVector[0] = 1;
  // The folder "missing" does not exist and is not created on demand, so the save fails although
  // the song and the extension are valid.
  EXPECT_TRUE(SaveAudioTo(dir.File("missing/song.wav")).empty());
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "FILE NOT FOUND!");
}

}  // namespace
}  // namespace kv
