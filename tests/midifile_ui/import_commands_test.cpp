// Command 110 through the frame: the save-changes question, "Import a MidiFile", "IMPORT",
// "MIDINONSO", and the frame brought up to date afterwards; files built byte by byte.
#include <QComboBox>
#include <QMdiSubWindow>

#include "document/commands.h"
#include "midifile/import_settings_dialog.h"
#include "midifile/midi_import_commands.h"
#include "midifile/unknown_key_dialog.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tests/midifile_ui/midifile_ui_fixture.h"

namespace kv {
namespace {

using kvtest::Bytes;
using kvtest::Cat;

constexpr int kDivision = 96;  // ticks per quarter note of the files below; a sixteenth is 6 ticks
// One measure of four beats is 384 ticks, or 64 steps of 6 ticks.
constexpr int kMeasure4 = 4 * kDivision;

// Encodes a MIDI variable-length number: 7 bits per byte, highest group first, with the top bit
// set on each byte but the last. For 384 the last byte is 0x00 and the remaining 3 goes in front
// as 0x83, giving 83 00. Zero skips the loop and still yields one byte.
Bytes VarLen(std::uint32_t v) {
  Bytes out = {static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

// An event at its absolute tick, with its raw bytes but no delta time. The bytes may leave out the
// status byte to use running status.
struct Ev {
  std::uint32_t tick;
  Bytes bytes;
};

// A track body from events at absolute ticks, ended by the end-of-track event.
Bytes Track(const std::vector<Ev>& events) {
  Bytes out;
  std::uint32_t last = 0;
  for (const Ev& e : events) {
    // The file stores distances between events, so ticks 24 and 27 become a delta of 3 for the
    // second. Events must be listed in rising tick order, because the unsigned subtraction would
    // wrap to a huge delta otherwise.
    out = Cat({out, VarLen(e.tick - last), e.bytes});
    last = e.tick;
  }
  // The end-of-track constant brings its own delta byte, so nothing has to be encoded in front of
  // it.
  return Cat({out, kvtest::kEndOfTrack});
}

// Channels count from 1 here and from 0 in the status byte: channel 10 gives 0x99. The range is
// not checked, and a channel above 16 would spill into another message type.
Bytes On(int key, int velocity, int channel = 10) {
  return {static_cast<std::uint8_t>(0x90 + channel - 1), static_cast<std::uint8_t>(key),
          static_cast<std::uint8_t>(velocity)};
}
// The event holds microseconds per quarter note in three bytes, high byte first: 500000 becomes 07
// A1 20. Bits above the 24th are dropped by the casts.
Bytes Tempo(std::uint32_t micros) {
  return {0xFF,
          0x51,
          0x03,
          static_cast<std::uint8_t>(micros >> 16),
          static_cast<std::uint8_t>(micros >> 8),
          static_cast<std::uint8_t>(micros)};
}
// The denominator is passed as a power of two, as the file stores it: (6, 3) means 6/8. The last
// two bytes are the usual 24 clocks per metronome click and 8 thirty-second notes per quarter.
Bytes TimeSignature(int numerator, int denominatorPower) {
  return {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominatorPower), 24, 8};
}

// Measures count from 1 and both ends are included, so (2, 3) takes two measures, one pattern
// each.
ImportSettings Range(int from, int to, int channel = 10, bool append = false) {
  ImportSettings s;
  s.from = from;
  s.to = to;
  s.channel = channel;
  s.append = append;
  return s;
}

struct Hit {
  int pattern, line, step, velocity;
  // Comparing whole vectors of hits in the expectations needs this operator.
  bool operator==(const Hit&) const = default;
};

// Lists the non-zero cells ordered by pattern, then line, then step; expected lists must follow
// that order, not the order of the notes in the file. It scans up to kMaxPatterns instead of
// patternCount, so a hit left behind in an unused pattern shows up too.
std::vector<Hit> HitsOf(const Document& doc) {
  std::vector<Hit> hits;
  for (int p = 0; p < kMaxPatterns; ++p)
    for (int l = 0; l < kLines; ++l)
      for (int s = 0; s < kMaxSteps; ++s)
        if (const int v = doc.store.Get(p, l, s)) hits.push_back({p, l, s, v});
  return hits;
}

// A dialog answer for "MIDINONSO": checks the key it asks about, then picks `line` or cancels.
DialogAction AnswerKey(int key, std::optional<int> line, bool* asked = nullptr) {
  // The captures are copies because the action runs later, when the dialog opens, after this
  // function has returned. The flag behind `asked` must live until then.
  return [key, line, asked](TemplateDialog& d) {
    if (asked) *asked = true;
    EXPECT_EQ(d.objectName(), "MIDINONSO");
    // Checking the key number ties each queued answer to its question, so questions arriving in
    // another order are noticed.
    EXPECT_EQ(d.ItemText(kUnknownKeyNumberText), QString::number(key));
    if (!line) {
      d.Command(IDCANCEL);
      return;
    }
    // List entries stand in line order, so the index to select is the line number itself, counted
    // from 0.
    if (auto* list = qobject_cast<QComboBox*>(d.Item(kUnknownKeyLineList))) list->setCurrentIndex(*line);
    d.Command(IDOK);
  };
}

// Fixture that builds a MIDI file in memory, writes it to disk and drives the import command
// through its chain of dialogs. Import() queues the path, the settings and the answers for unknown
// keys in the order in which the command asks for them, then runs it. The tests then compare the
// document's hits, counters and windows with what the file's ticks work out to.
class ImportCommandsTest : public kvtest::MidiUiTest {
 protected:
  // Runs the whole command for a file of these bytes with these settings.
  void Import(const Bytes& file, const ImportSettings& settings, const std::vector<DialogAction>& keyAnswers = {}) {
    // The name is fixed because the settings dialog and the error messages show it. Each call
    // writes the file anew, so a loop over cases can use one path.
    const std::string path = WriteFile("groove.mid", file);
    ScriptImport(path, settings);
    for (const auto& answer : keyAnswers) PushDialogAction(answer);
    RunImport();
  }

  // Gives the widget inside the active MDI sub-window, or null when none is active, so it can be
  // compared directly with the frame's window pointers.
  QWidget* ActiveWindow() const {
    QMdiSubWindow* sub = frame_->mdiClient()->activeSubWindow();
    return sub ? sub->widget() : nullptr;
  }
};

TEST_F(ImportCommandsTest, NotesLandOnTheSixteenthTheirTickRoundsTo) {
  // Division 96: 24 ticks are 4 sixteenths; 3 more ticks are half a step (rounded up), 2 more stay.
  // The middle note uses running status.
  Import(kvtest::Smf(0, kDivision, {Track({{0, On(36, 100)}, {24, {37, 80}}, {27, On(38, 64)}, {29, On(39, 48)}})}),
         Range(1, 1));
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 0, 0, 100}, {0, 1, 4, 80}, {0, 2, 5, 64}, {0, 3, 5, 48}}));
  EXPECT_EQ(unexpectedDialogs(), 0);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(doc().patternCount, 1);
}

TEST_F(ImportCommandsTest, RangeSkipsTheMeasuresBeforeItAndStopsAfterIt) {
  const Bytes file = kvtest::Smf(0, kDivision,
                                 {Track({{0, On(36, 100)},
                                         {kMeasure4, On(37, 101)},
                                         {kMeasure4 + kDivision, On(38, 102)},
                                         {2 * kMeasure4, On(39, 103)},
                                         {3 * kMeasure4, On(40, 104)},
                                         {3 * kMeasure4 + 6, On(41, 105)}})});
  // Measure 2 starts at tick 384 and becomes pattern 0; the note 96 ticks later is its step 16.
  // Measure 3 becomes pattern 1. The note at tick 0 lies before the range, and those from tick
  // 1152 on lie after it.
  Import(file, Range(2, 3));
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 1, 0, 101}, {0, 2, 16, 102}, {1, 3, 0, 103}}));
  EXPECT_EQ(doc().patternCount, 2);
  // The next number continues after the two patterns made, counted from 1.
  EXPECT_EQ(doc().nextPatternNumber, 3);
}

struct ChannelCase {
  int filter;
  std::vector<Hit> hits;
};

TEST_F(ImportCommandsTest, OnlyNoteOnsOfTheFilterChannelWithAVelocityWriteHits) {
  // A note on channel 9, a Note On with velocity 0, a Note Off: each only moves the position.
  const Bytes file = kvtest::Smf(
      0, kDivision,
      {Track({{0, On(36, 100, 9)}, {24, On(37, 0)}, {48, On(38, 90)}, {72, {0x89, 39, 64}}, {96, On(40, 70)}})});
  // The silent events still carry delta times. The note at tick 48 reaches step 8 and the one at
  // tick 96 step 16 only if the skipped events moved the position along.
  for (const ChannelCase& c : {ChannelCase{10, {{0, 2, 8, 90}, {0, 4, 16, 70}}}, ChannelCase{9, {{0, 0, 0, 100}}}}) {
    SCOPED_TRACE(c.filter);
    Import(file, Range(1, 1, c.filter));
    EXPECT_EQ(HitsOf(doc()), c.hits);
  }
}

// Each line is the answer for one key; an empty one cancels the question, which drops the notes of
// that key.
struct UnknownKeyCase {
  const char* name;
  std::optional<int> lineFor80, lineFor20, lineFor110;
  std::vector<Hit> hits;
};

TEST_F(ImportCommandsTest, EachUnknownKeyIsAskedOnceAndTheAnswerHoldsForTheImport) {
  // Key 80 is in the key map's range but on no line; 20 and 110 are outside the range.
  const Bytes file = kvtest::Smf(0, kDivision,
                                 {Track({{0, On(80, 11)},
                                         {12, On(20, 12)},
                                         {24, On(80, 13)},
                                         {36, On(110, 14)},
                                         {48, On(80, 15)},
                                         {60, On(36, 16)},
                                         {72, On(110, 17)}})});
  const UnknownKeyCase cases[] = {
      {"all to lines",
       3,
       0,
       24,
       {{0, 0, 2, 12}, {0, 0, 10, 16}, {0, 3, 0, 11}, {0, 3, 4, 13}, {0, 3, 8, 15}, {0, 24, 6, 14}, {0, 24, 12, 17}}},
      {"all cancelled", std::nullopt, std::nullopt, std::nullopt, {{0, 0, 10, 16}}},
      {"mixed", std::nullopt, 5, std::nullopt, {{0, 0, 10, 16}, {0, 5, 2, 12}}},
  };
  // The import may not write the answers into the document's key map, or the next case would find
  // the keys known and not ask.
  const auto keyMapBefore = doc().keyMap;
  for (const UnknownKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers are queued in the order in which the keys first occur. Three must do for six notes
    // with unknown keys: a cancelled key, too, is remembered and not asked again.
    Import(file, Range(1, 1), {AnswerKey(80, c.lineFor80), AnswerKey(20, c.lineFor20), AnswerKey(110, c.lineFor110)});
    EXPECT_EQ(unexpectedDialogs(), 0);
    EXPECT_EQ(HitsOf(doc()), c.hits);
    // The answers last for the import only.
    EXPECT_EQ(doc().keyMap, keyMapBefore);
  }
}

TEST_F(ImportCommandsTest, UnknownKeyQuestionListsTheKitAndRefusesOkWithoutALine) {
  bool checked = false;
  const DialogAction ask = [&](TemplateDialog& d) {
    // Set before the checks, because a failed ASSERT inside the lambda leaves just the lambda and
    // the test goes on.
    checked = true;
    EXPECT_EQ(d.objectName(), "MIDINONSO");
    EXPECT_EQ(d.windowTitle(), "");
    auto* list = qobject_cast<QComboBox*>(d.Item(kUnknownKeyLineList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), kLines);
    EXPECT_EQ(list->itemText(0), "Line 0");
    EXPECT_EQ(list->itemText(24), "Line 24");
    EXPECT_EQ(list->currentIndex(), -1);
    d.Command(IDOK);
    EXPECT_TRUE(d.isVisible());
    list->setCurrentIndex(7);
    d.Command(IDOK);
  };
  Import(kvtest::Smf(0, kDivision, {Track({{6, On(90, 99)}})}), Range(1, 1), {ask});
  EXPECT_TRUE(checked);
  EXPECT_EQ(unexpectedDialogs(), 0);
  // Tick 6 is one step into the measure, and the line is the one picked in the dialog.
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 7, 1, 99}}));
}

// One time signature with the beats the document has before the import and those expected after
// it.
struct SignatureCase {
  int numerator;
  int power;
  int beatsBefore;
  int beats;
  std::vector<Hit> hits;
};

TEST_F(ImportCommandsTest, TimeSignatureSetsTheBeatsAndTheMeasureLength) {
  // A note at tick 3 x division starts measure 2 in 3/4 and is step 48 of measure 1 in 4/4.
  const SignatureCase cases[] = {
      {3, 2, 4, 3, {{0, 1, 0, 50}, {1, 0, 0, 60}}},
      {6, 3, 3, 4, {{0, 0, 48, 60}, {0, 1, 0, 50}}},
      {4, 2, 3, 4, {{0, 0, 48, 60}, {0, 1, 0, 50}}},
  };
  // The second note sits at tick 288. In 3/4 a measure is 3 x 96 = 288 ticks, so the note opens
  // pattern 1; with four beats the measure is 384 ticks and the note stays in pattern 0 at step
  // 288 / 6 = 48. The 6/8 case expects four beats as well.
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.numerator);
    // The starting value differs from the expected one in each case, so the result must come from
    // the file and not from what was there before.
    doc().beatsPerMeasure = static_cast<std::int16_t>(c.beatsBefore);
    Import(
        kvtest::Smf(0, kDivision,
                    {Track({{0, TimeSignature(c.numerator, c.power)}, {0, On(37, 50)}, {3 * kDivision, On(36, 60)}})}),
        Range(1, 2));
    EXPECT_EQ(doc().beatsPerMeasure, c.beats);
    EXPECT_EQ(HitsOf(doc()), c.hits);
    // Pattern 2 of the 4/4 cases stayed empty and was purged.
    EXPECT_EQ(doc().patternCount, static_cast<int>(c.hits.back().pattern + 1));
  }
}

struct TempoCase {
  std::uint32_t micros;
  int tempo;
};

TEST_F(ImportCommandsTest, TempoEventSetsTheTempoAndTheControlBarShowsIt) {
  // A zero tempo is ignored; a tempo beyond the tempo dialog's range is clamped into it.
  for (const TempoCase& c :
       {TempoCase{500000, 120}, TempoCase{1000000, 60}, TempoCase{1, 350}, TempoCase{60000000, 8}, TempoCase{0, 77}}) {
    SCOPED_TRACE(c.micros);
    // Reset for each case, so the zero tempo must leave 77 in place and not the result of the case
    // before it.
    doc().tempo = 77;
    Import(kvtest::Smf(0, kDivision, {Track({{0, Tempo(c.micros)}, {0, On(36, 100)}})}), Range(1, 1));
    EXPECT_EQ(doc().tempo, c.tempo);
    EXPECT_EQ(TempoField(), QString::number(c.tempo));
  }
}

TEST_F(ImportCommandsTest, NotesOfAllTracksMergeIntoTheSamePatterns) {
  const Bytes file = kvtest::Smf(1, kDivision,
                                 {Track({{0, Tempo(500000)}}), Track({{0, On(36, 100)}, {kMeasure4, On(36, 101)}}),
                                  Track({{24, On(38, 90)}, {kMeasure4 + 6, On(38, 91)}})});
  // Ticks start again at 0 in each track. The third track's tick 24 is therefore step 4 of pattern
  // 0, beside the second track's first note, and its tick 390 is step 1 of pattern 1.
  Import(file, Range(1, 2));
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 0, 0, 100}, {0, 2, 4, 90}, {1, 0, 0, 101}, {1, 2, 1, 91}}));
  EXPECT_EQ(doc().patternCount, 2);
}

TEST_F(ImportCommandsTest, ReplacingImportBringsTheFrameUpToDate) {
  // Three patterns with their windows, a hit, a song entry and a file name give the import
  // something to clear in each place checked below.
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  doc().store.Set(2, 4, 4, 127);
  doc().songVector[0] = 3;
  doc().currentFileName = "old.kvp";
  doc().currentFilePath = dir_.File("old.kvp");
  frame().SetFrameCaption();
  doc().modified = false;
  ASSERT_EQ(PatternWindowsShown(), 3);

  // Measure 1 is silent: the purge squeezes it out, so the notes of measure 2 end up in pattern 1.
  Import(kvtest::Smf(0, kDivision, {Track({{0, Tempo(400000)}, {kMeasure4 + 12, On(40, 88)}})}), Range(1, 2));
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 4, 2, 88}}));
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(doc().nextPatternNumber, 2);
  EXPECT_EQ(doc().divisionsPerBeat, 16);
  // 60000000 / 400000 = 150.
  EXPECT_EQ(doc().tempo, 150);
  EXPECT_EQ(TempoField(), "150");
  EXPECT_EQ(doc().songVector[0], 0);
  // A replacing import makes an untitled document, so the old file's name is dropped and the
  // caption follows.
  EXPECT_EQ(doc().currentFileName, "");
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - <untitled>");
  EXPECT_TRUE(doc().modified);
  // One window, of pattern 1, and the pattern list in front.
  EXPECT_EQ(PatternWindowsShown(), 1);
  EXPECT_EQ(doc().openPatternWindows, 1);
  ASSERT_NE(patternWindow(0), nullptr);
  // The surviving window must show pattern 0, since the other patterns no longer exist.
  EXPECT_EQ(patternWindow(0)->patternIndex(), 0);
  ASSERT_NE(frame().patternListWindow, nullptr);
  EXPECT_EQ(ActiveWindow(), frame().patternListWindow);
  // The list widget sits inside its MDI sub-window, so the minimized state has to be read from the
  // parent.
  EXPECT_FALSE(frame().patternListWindow->parentWidget()->isMinimized());
  EXPECT_TRUE(ShownMessageBoxes().empty());
}

TEST_F(ImportCommandsTest, AppendingFillsThePatternsAfterThoseInUse) {
  while (doc().patternCount < 5) frame().DispatchCommand(cmd::NewPattern);
  for (int p = 0; p < 5; ++p) doc().store.Set(p, p, 0, 127);
  // Appending is refused below 16 divisions, and existing patterns keep the document's resolution,
  // so it is set before the import.
  doc().divisionsPerBeat = 16;
  doc().SetTitle(0, "Intro");
  doc().songVector[0] = 2;
  doc().songVector[1] = 1;
  doc().currentFileName = "old.kvp";
  frame().SetFrameCaption();
  doc().modified = false;

  Import(kvtest::Smf(0, kDivision, {Track({{0, On(50, 60)}, {kMeasure4, On(51, 61)}})}), Range(1, 2, 10, true));
  // Five patterns plus two measures make seven. The measures fill indexes 5 and 6, and the next
  // number is 8.
  EXPECT_EQ(doc().patternCount, 7);
  EXPECT_EQ(doc().nextPatternNumber, 8);
  EXPECT_EQ(HitsOf(doc()), (std::vector<Hit>{{0, 0, 0, 127},
                                             {1, 1, 0, 127},
                                             {2, 2, 0, 127},
                                             {3, 3, 0, 127},
                                             {4, 4, 0, 127},
                                             {5, 14, 0, 60},
                                             {6, 15, 0, 61}}));
  // Unlike a replacing import, appending keeps titles, song and file name; just the modified flag
  // changes.
  EXPECT_EQ(doc().Title(0), "Intro");
  EXPECT_EQ(doc().songVector[0], 2);
  EXPECT_EQ(doc().songVector[1], 1);
  EXPECT_EQ(doc().currentFileName, "old.kvp");
  EXPECT_EQ(frame().windowTitle(), "Kelvorama Professional  - old.kvp");
  EXPECT_EQ(PatternWindowsShown(), 1);
  EXPECT_TRUE(doc().modified);
}

TEST_F(ImportCommandsTest, SaveChangesQuestionComesFirstAndCancelStopsTheImport) {
  doc().modified = true;
  PushMessageBoxAnswer(IDCANCEL);
  frame().DispatchCommand(cmd::ImportMidiFile);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Save changes to  <untitled>?");
  // No file dialog may have opened: the question about unsaved changes comes before a file is
  // chosen, and Cancel ends the command there.
  EXPECT_TRUE(ShownFileDialogs().empty());
  EXPECT_TRUE(doc().modified);
}

TEST_F(ImportCommandsTest, ImportFileDialogAsksForAnExistingMidiFile) {
  PushFileDialogAnswer(std::nullopt);
  frame().DispatchCommand(cmd::ImportMidiFile);
  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  const FileDialogOptions& shown = ShownFileDialogs()[0];
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.title, "Import a MidiFile");
  EXPECT_EQ(shown.filterDescription, "Standard MIDI (*.mid)");
  EXPECT_EQ(shown.filterPattern, "*.mid");
  EXPECT_EQ(shown.defaultExtension, "mid");
  // Opening demands an existing file, where the save dialog of the export asks before overwriting
  // one.
  EXPECT_TRUE(shown.fileMustExist);
}

// The fields are text as typed, so that empty and non-numeric entries can be tried as well as
// numbers.
struct SettingsCase {
  const char* from;
  const char* to;
  const char* channel;
  QString shown;
};

TEST_F(ImportCommandsTest, SettingsDialogChecksInOrderAndStaysOpen) {
  const QString fromRefusal = QString::fromLatin1(kImportFromRefusal);
  // Several rows break more than one rule to pin the order of the checks. "5" to "2" with channel
  // 99 reports the range, and 100 measures with channel 0 report the free patterns, so the channel
  // is checked last.
  const SettingsCase cases[] = {
      {"5", "2", "99", "You have to import at least 1 pattern!"},
      {"1", "", "10", "You have to import at least 1 pattern!"},
      {"1", "100", "0", "You have only 99 free Patterns!"},
      {"1", "1", "0", "Channel must be in the <0-16> range."},
      {"1", "1", "17", "Channel must be in the <0-16> range."},
      {"1", "1", "x", "Channel must be in the <0-16> range."},
      {"", "3", "10", fromRefusal},
      {"0", "3", "10", fromRefusal},
  };
  const auto before = kvtest::StateOf(doc());
  bool ran = false;
  const std::string path = WriteFile("groove.mid", kvtest::Smf(0, kDivision, {Track({{0, On(36, 1)}})}));
  PushFileDialogAnswer(QString::fromStdString(path));
  // The whole table runs inside one opened dialog. A refused OK must leave it open, or the next
  // row would have nothing to type into.
  PushDialogAction([&](TemplateDialog& d) {
    ran = true;
    EXPECT_EQ(d.objectName(), "IMPORT");
    EXPECT_EQ(d.windowTitle(), "Import Settings");
    EXPECT_EQ(d.ItemText(kImportFileNameText), "groove.mid");
    EXPECT_EQ(d.focusWidget(), d.Item(kImportFromField));
    EXPECT_FALSE(IsChecked(&d, kImportAppendBox));
    for (const SettingsCase& c : cases) {
      SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + c.channel);
      ClearShownMessageBoxes();
      d.SetItemText(kImportFromField, c.from);
      d.SetItemText(kImportToField, c.to);
      d.SetItemText(kImportChannelField, c.channel);
      d.Command(IDOK);
      // Exactly one message per OK: the checks stop at the first broken rule.
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_EQ(ShownMessageBoxes()[0].text, c.shown);
      EXPECT_TRUE(d.isVisible());
    }
    // Cleared so that the check after the run sees just what Cancel itself brings up, which must
    // be nothing.
    ClearShownMessageBoxes();
    d.Command(IDCANCEL);
  });
  RunImport();
  EXPECT_TRUE(ran);
  EXPECT_EQ(unexpectedDialogs(), 0);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(kvtest::StateOf(doc()), before);
}

// One damaged or refused file. A shownStart ending in ": " is a prefix, with the reason expected
// to follow it.
struct FailureCase {
  const char* name;
  Bytes file;
  bool append;
  QString shownStart;  // the message, or how it starts
};

TEST_F(ImportCommandsTest, FailedImportLeavesDocumentAndWindowsAsTheyWere) {
  // The document is given two patterns, hits, a song, a title and a file name so that a partial
  // import would show in at least one of them.
  frame().DispatchCommand(cmd::NewPattern);
  doc().store.Set(0, 2, 3, 90);
  doc().store.Set(1, 5, 7, 60);
  doc().songVector[0] = 2;
  doc().SetTitle(1, "Verse");
  doc().currentFileName = "mine.kvp";
  frame().SetFrameCaption();
  doc().modified = false;

  const Bytes goodTrack = Track({{0, On(36, 100)}});
  // The first rows fail before a track is read, as the file does not start with a MIDI header or
  // appending is refused. The later ones are damaged inside. The division 0xE728 has its top bit
  // set, which marks time code instead of ticks per quarter note. In the last row a good track
  // precedes the damaged one, so nothing may be applied until the whole file has been read.
  const FailureCase cases[] = {
      {"RIFF file", Cat({{'R', 'I', 'F', 'F', 0, 0, 0, 4}, {'R', 'M', 'I', 'D'}}), false, "FILE NOT FOUND!"},
      {"empty file", {}, false, "FILE NOT FOUND!"},
      {"appending at 8 divisions", kvtest::Smf(0, kDivision, {goodTrack}), true,
       "To append Patterns from MIDI file you must select the maximum division/beat (16)!"},
      {"note cut short", kvtest::Smf(0, kDivision, {{0x00, 0x99, 36}}), false, "Cannot import groove.mid: "},
      {"data byte without status", kvtest::Smf(0, kDivision, {{0x00, 36, 100}}), false, "Cannot import groove.mid: "},
      {"meta length past the end", kvtest::Smf(0, kDivision, {{0x00, 0xFF, 0x03, 0x40, 'a'}}), false,
       "Cannot import groove.mid: "},
      {"time-code division", kvtest::Smf(0, 0xE728, {goodTrack}), false, "Cannot import groove.mid: "},
      {"zero division", kvtest::Smf(0, 0, {goodTrack}), false, "Cannot import groove.mid: "},
      {"second track damaged after a good one", kvtest::Smf(1, kDivision, {goodTrack, {0x00, 0x99}}), false,
       "Cannot import groove.mid: "},
  };
  const auto before = kvtest::StateOf(doc());
  // The pointers are compared afterwards to show that the windows are the same objects, not closed
  // and rebuilt with equal content.
  const std::vector<PatternWindow*> windowsBefore = {patternWindow(0), patternWindow(1)};
  const QString captionBefore = frame().windowTitle();
  const QString tempoBefore = TempoField();
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearShownMessageBoxes();
    Import(c.file, Range(1, 1, 10, c.append));
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_TRUE(ShownMessageBoxes()[0].text.startsWith(c.shownStart)) << ShownMessageBoxes()[0].text.toStdString();
    if (c.shownStart.endsWith(": ")) {
      // The prefix alone is not enough; a reason of at least two characters must follow.
      EXPECT_GT(ShownMessageBoxes()[0].text.size(), c.shownStart.size() + 1);
    }
    EXPECT_EQ(ShownMessageBoxes()[0].caption, "Kelvorama Professional");
    EXPECT_EQ(unexpectedDialogs(), 0);
    EXPECT_EQ(kvtest::StateOf(doc()), before);
    EXPECT_EQ(PatternWindowsShown(), 2);
    EXPECT_EQ((std::vector<PatternWindow*>{patternWindow(0), patternWindow(1)}), windowsBefore);
    EXPECT_EQ(frame().windowTitle(), captionBefore);
    EXPECT_EQ(TempoField(), tempoBefore);
  }
}

// The user's answer comes while the file is still being read. Damage found later must discard the
// notes already read along with the answer, so the document may not be touched until reading is
// finished.
TEST_F(ImportCommandsTest, DamageFoundAfterAnAnsweredKeyStillChangesNothing) {
  doc().store.Set(0, 2, 3, 90);
  doc().modified = false;
  const auto before = kvtest::StateOf(doc());
  bool asked = false;
  // Key 80 is answered, then the next event runs past the end of the track.
  Import(kvtest::Smf(0, kDivision, {{0x00, 0x99, 80, 100, 0x10, 0x99, 36}}), Range(1, 1), {AnswerKey(80, 4, &asked)});
  // Confirms that reading got as far as key 80; a failure before the question would leave the
  // document unchanged too and prove less.
  EXPECT_TRUE(asked);
  EXPECT_EQ(unexpectedDialogs(), 0);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  // The message counts tracks from 1, so the single track is named track 1.
  EXPECT_TRUE(ShownMessageBoxes()[0].text.startsWith("Cannot import groove.mid: track 1"));
  EXPECT_EQ(kvtest::StateOf(doc()), before);
}

TEST_F(ImportCommandsTest, MissingFileShowsMessage1) {
  const auto before = kvtest::StateOf(doc());
  // The steps of Import() are used directly here, because Import() would first create the file.
  ScriptImport(dir_.File("gone.mid"), Range(1, 1));
  RunImport();
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_EQ(kvtest::StateOf(doc()), before);
}

}  // namespace
}  // namespace kv
