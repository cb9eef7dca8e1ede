// Commands 106, 112 and 108 through the frame: the "Save MIDI File" dialog, the file written, the
// "SAVECLIP" question and the song image on the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "document/commands.h"
#include "document/messages.h"
#include "midifile/midi_export.h"
#include "midifile/midi_export_commands.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "tests/midifile_ui/midifile_ui_fixture.h"

namespace kv {
namespace {

using kvtest::Bytes;

// Fixture for exporting the song to a file and to the clipboard. A test fills the document, queues
// the answers to the dialogs it expects, dispatches a command through the frame, and then reads
// back the file, the clipboard and the records of shown dialogs. The queueing must come before the
// dispatch, because the command asks its questions while it runs. Clipboard and write-failure
// setting outlive a single test, so set-up clears the one and tear-down resets the other.
class ExportCommandsTest : public kvtest::MidiUiTest {
 protected:
  void SetUp() override {
    MidiUiTest::SetUp();
    QApplication::clipboard()->clear();
  }
  void TearDown() override {
    SetWriteFailureAfterBytesForTesting(std::nullopt);
    MidiUiTest::TearDown();
  }

  // Two patterns at 16 divisions and time base 120 (steps of 7 and 8 ticks), tempo 133, channel 5;
  // the song plays 1, 2, 1. Pattern 2 also holds a hit beyond its 48 played steps.
  void FillSong() {
    frame().DispatchCommand(cmd::NewPattern);
    doc().divisionsPerBeat = 16;
    doc().beatsPerMeasure = 3;
    doc().tempo = 133;
    doc().ticksPerBeat = 120;
    doc().midiChannel = 5;
    doc().store.Set(0, 0, 0, 127);
    doc().store.Set(0, 3, 0, 90);
    doc().store.Set(0, 24, 47, 30);
    doc().store.Set(1, 7, 5, 60);
    doc().store.Set(1, 9, 50, 127);
    // Song entries are pattern numbers counted from 1, while the store counts patterns from 0:
    // entry 2 plays store pattern 1. The first entry left at 0 ends the song.
    doc().songVector[0] = 1;
    doc().songVector[1] = 2;
    doc().songVector[2] = 1;
  }

  Bytes ClipboardBytes(const char* format) const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A missing format and an empty one both come back as no bytes, so a comparison with a
    // non-empty image fails in either case.
    if (!data || !data->hasFormat(format)) return {};
    const QByteArray bytes = data->data(format);
    return Bytes(bytes.begin(), bytes.end());
  }
};

struct FormatCase {
  int command;
  int format;
  const char* file;
};

TEST_F(ExportCommandsTest, SaveMidifileWritesTheCoresBytesThroughTheSaveDialog) {
  FillSong();
  for (const FormatCase c :
       {FormatCase{cmd::SaveMidiFormat0, 0, "song0.mid"}, FormatCase{cmd::SaveMidiFormat1, 1, "song1.mid"}}) {
    SCOPED_TRACE(c.file);
    // The records of shown dialogs add up over dispatches; without clearing them, the second
    // format would find two file dialogs instead of one.
    ClearShownFileDialogs();
    ClearShownMessageBoxes();
    const std::string path = dir_.File(c.file);
    PushFileDialogAnswer(QString::fromStdString(path));
    frame().DispatchCommand(c.command);

    ASSERT_EQ(ShownFileDialogs().size(), 1u);
    const FileDialogOptions& shown = ShownFileDialogs()[0];
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.title, "Save MIDI File");
    // The space after the closing parenthesis belongs to the expected text.
    EXPECT_EQ(shown.filterDescription, "Standard MIDI files (*.mid) ");
    EXPECT_EQ(shown.filterPattern, "*.mid");
    EXPECT_EQ(shown.defaultExtension, "mid");
    EXPECT_TRUE(shown.overwritePrompt);
    EXPECT_TRUE(ShownMessageBoxes().empty());

    const Bytes written = ReadFile(path);
    // This comparison proves that the command writes the encoder's output unchanged. It says
    // nothing about the encoding itself, so the header bytes are checked separately below.
    EXPECT_EQ(written, c.format == 1 ? EncodeFormat1Song(doc()) : EncodeFormat0Song(doc()));
    // The MIDI file header takes 14 bytes; a shorter file must stop the test before bytes 9 and 11
    // are read.
    ASSERT_GE(written.size(), 14u);
    // Bytes 8-9 hold the format and bytes 10-11 the track count, high byte first, so for small
    // values the odd-numbered byte carries the number.
    EXPECT_EQ(written[9], c.format);
    // Format 1: the tempo track and lines 0, 3, 7 and 24; line 9's hit lies beyond the measure.
    EXPECT_EQ(written[11], c.format == 1 ? 5 : 1);
  }
  // Writing a MIDI file is no change to the document, so the modified flag must read false after
  // both formats.
  EXPECT_FALSE(doc().modified);
}

TEST_F(ExportCommandsTest, CancelledSaveDialogWritesNothing) {
  FillSong();
  const std::string path = dir_.File("never.mid");
  // An empty answer stands for the user cancelling the dialog.
  PushFileDialogAnswer(std::nullopt);
  frame().DispatchCommand(cmd::SaveMidiFormat0);
  EXPECT_EQ(ShownFileDialogs().size(), 1u);
  EXPECT_TRUE(ReadFile(path).empty());
  EXPECT_TRUE(ShownMessageBoxes().empty());
}

TEST_F(ExportCommandsTest, FailedWriteShowsMessage1AndKeepsTheOldFile) {
  FillSong();
  const Bytes old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
  const std::string path = WriteFile("old.mid", old);
  for (const int command : {cmd::SaveMidiFormat0, cmd::SaveMidiFormat1}) {
    SCOPED_TRACE(command);
    ClearShownMessageBoxes();
    // Ten bytes are fewer than the 14-byte header, so the write breaks off for both formats,
    // however short the song is.
    SetWriteFailureAfterBytesForTesting(10);
    PushFileDialogAnswer(QString::fromStdString(path));
    frame().DispatchCommand(command);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
    // The earlier content must survive a write that fails halfway, so the target may not be
    // truncated or overwritten before the new bytes are complete.
    EXPECT_EQ(ReadFile(path), old);
  }
}

TEST_F(ExportCommandsTest, EmptySongShowsMessage6AndAsksNothing) {
  // The song ends at its first 0, so a song that starts with 0 is empty whatever follows.
  doc().store.Set(0, 0, 0, 127);
  doc().songVector[1] = 1;
  QMimeData* before = new QMimeData;
  before->setText("kept");
  // The clipboard takes ownership of the QMimeData object, so the test must not delete it.
  QApplication::clipboard()->setMimeData(before);
  for (const int command : {cmd::SaveMidiFormat0, cmd::SaveMidiFormat1, cmd::CopySong}) {
    SCOPED_TRACE(command);
    ClearShownMessageBoxes();
    frame().DispatchCommand(command);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"No SONG vector is set up!"});
  }
  EXPECT_TRUE(ShownFileDialogs().empty());
  EXPECT_FALSE(HasDialogActions());
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(ExportCommandsTest, CopySongPutsTheFormat0ImageOnTheClipboardUnderBothNames) {
  FillSong();
  bool asked = false;
  PushDialogAction([&](TemplateDialog& d) {
    asked = true;
    EXPECT_EQ(d.objectName(), "SAVECLIP");
    EXPECT_EQ(d.windowTitle(), "");
    EXPECT_NE(d.Item(IDYES), nullptr);
    EXPECT_NE(d.Item(IDNO), nullptr);
    EXPECT_EQ(d.Item(IDYES)->metaObject()->className(), std::string("kv::ZkButton"));
    // Only the two buttons and Esc (as No) end the question.
    d.Command(IDOK);
    // The dialog must still be open after IDOK; the IDYES that follows is what ends it.
    EXPECT_TRUE(d.isVisible());
    d.Command(IDYES);
  });
  frame().DispatchCommand(cmd::CopySong);
  // The expectations inside the queued action run only if the dialog opens. Without this check
  // they could be skipped unnoticed.
  ASSERT_TRUE(asked);
  const Bytes image = SongClipboardImage(doc());
  EXPECT_EQ(image, EncodeFormat0Song(doc()));
  EXPECT_EQ(ClipboardBytes(kSmfClipboardFormat), image);
  EXPECT_EQ(ClipboardBytes(kSmfMimeType), image);
  EXPECT_EQ(std::string(kSmfClipboardFormat), "Standard MIDI FIle");
  EXPECT_EQ(std::string(kSmfMimeType), "audio/midi");
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_FALSE(doc().modified);
}

TEST_F(ExportCommandsTest, AnsweringNoLeavesTheClipboardAlone) {
  FillSong();
  QApplication::clipboard()->setText("kept");
  PushDialogAction([](TemplateDialog& d) { d.Command(IDNO); });
  frame().DispatchCommand(cmd::CopySong);
  // The queued answer is used up, which shows that the question was asked and the clipboard was
  // not spared merely because the command stopped earlier.
  EXPECT_FALSE(HasDialogActions());
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  EXPECT_TRUE(ClipboardBytes(kSmfMimeType).empty());
}

TEST_F(ExportCommandsTest, SecondCopyReplacesTheFirst) {
  FillSong();
  PushDialogAction([](TemplateDialog& d) { d.Command(IDYES); });
  frame().DispatchCommand(cmd::CopySong);
  const Bytes first = ClipboardBytes(kSmfMimeType);
  // Tempo and hits both change between the copies, so a stale first image cannot pass for the
  // second.
  doc().tempo = 90;
  doc().store.Set(0, 12, 20, 127);
  PushDialogAction([](TemplateDialog& d) { d.Command(IDYES); });
  frame().DispatchCommand(cmd::CopySong);
  const Bytes second = ClipboardBytes(kSmfMimeType);
  EXPECT_NE(first, second);
  EXPECT_EQ(second, EncodeFormat0Song(doc()));
  EXPECT_EQ(ClipboardBytes(kSmfClipboardFormat), second);
}

// The old block held 1024 bytes per song entry; a full pattern needs many times that. The image on
// the clipboard must be the whole song, its track length matching what it holds.
TEST_F(ExportCommandsTest, DenseSongReachesTheClipboardWhole) {
  doc().divisionsPerBeat = 16;
  doc().beatsPerMeasure = 4;
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < kMaxSteps; ++step) doc().store.Set(0, line, step, 100);
  // With each entry set to 1, no 0 ends the song early and it runs to its full length.
  for (int i = 0; i < kSongEntries; ++i) doc().songVector[static_cast<std::size_t>(i)] = 1;
  PushDialogAction([](TemplateDialog& d) { d.Command(IDYES); });
  frame().DispatchCommand(cmd::CopySong);
  const Bytes image = ClipboardBytes(kSmfClipboardFormat);
  // This guards the premise that the song outgrows 1024 bytes per entry, and also makes the fixed
  // offsets below valid.
  ASSERT_GT(image.size(), std::size_t{kSongEntries} * 1024);
  EXPECT_EQ(image, EncodeFormat0Song(doc()));
  EXPECT_EQ(Bytes(image.end() - 4, image.end()), kvtest::kEndOfTrack);
  // The track length sits at bytes 18-21, after the 14-byte header and the four letters of the
  // track tag. It counts what follows byte 21, hence the image size less 22.
  EXPECT_EQ(kvtest::Be32(static_cast<std::uint32_t>(image.size() - 22)), Bytes(image.begin() + 18, image.begin() + 22));
}

}  // namespace
}  // namespace kv
