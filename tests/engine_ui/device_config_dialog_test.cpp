// The "Device Configuration" dialog offscreen: its lists, the "Selected:" texts, the thru box and
// what it writes to KVPRO.INI.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTest>

#include "engine/device_config.h"
#include "engine/engine_api.h"
#include "engine/engine_state.h"
#include "engine/loopback_devices.h"
#include "engine/pipewire_hint.h"
#include "engine/sound_font.h"
#include "engine_ui/device_config_dialog.h"
#include "engine_ui/engine_ui.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/listening_socket.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Read(const char* key) {
  return kv::GetProfileString("Midi Settings", key, "(absent)", kv::ProfilePath());
}
void Store(const char* key, const char* value) {
  kv::WriteProfileString("Midi Settings", key, value, kv::ProfilePath());
}

// If the control is missing or is not a list, the answer is empty, and the callers' size checks
// report it instead of a crash.
QStringList Rows(kv::TemplateDialog& d, int id) {
  QStringList rows;
  auto* list = qobject_cast<QListWidget*>(d.Item(id));
  for (int i = 0; list && i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

// Clicks in the middle of the row with a real mouse event, so the dialog reacts as it does to a
// user; setting the current row from code could take another path. The ASSERT leaves only this
// helper, not the calling test.
void Pick(kv::TemplateDialog& d, int id, int row) {
  auto* list = qobject_cast<QListWidget*>(d.Item(id));
  ASSERT_NE(list, nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

bool Checked(kv::TemplateDialog& d) {
  return kv::IsChecked(&d, kv::IDC_MIDI_THRU);
}

class ConfigureDialogTest : public ::testing::Test {
 protected:
  // The profile and the queue of dialog actions outlive a single test. Both are cleared, so a test
  // starts without stored settings and without an action that a failed test left behind.
  void SetUp() override {
    setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
    std::remove(kv::ProfilePath().c_str());
    kv::ClearDialogActions();
  }
  // Runs KVCONFIGURE with `action` as the user.
  void Run(kv::DialogAction action) {
    // The action is queued before the call, because KVCONFIGURE returns only after the dialog is
    // closed. So each action has to end by closing it, with OK, Cancel or Escape. The result is 1
    // for all of these, and the empty queue proves that the dialog did open and ran the action.
    kv::PushDialogAction(std::move(action));
    EXPECT_EQ(KVCONFIGURE(), 1);
    EXPECT_FALSE(kv::HasDialogActions());
  }
};

TEST_F(ConfigureDialogTest, AFreshStartShowsTheDevicesWithNothingSelected) {
  QString caption, outSelected, inSelected;
  QStringList outputs, inputs;
  int currentOut = 0, currentIn = 0;
  // Starts as the opposite of what is expected, so the check below cannot pass if the action did
  // not run. The results are copied out because the dialog is not available after Run.
  bool thru = true;
  Run([&](kv::TemplateDialog& d) {
    caption = d.windowTitle();
    outputs = Rows(d, kv::IDC_OUTPUT_LIST);
    inputs = Rows(d, kv::IDC_INPUT_LIST);
    outSelected = d.ItemText(kv::IDC_OUTPUT_SELECTED);
    inSelected = d.ItemText(kv::IDC_INPUT_SELECTED);
    // Counts selected rows rather than asking for the current row, since a list can have a current
    // row with nothing selected.
    currentOut = qobject_cast<QListWidget*>(d.Item(kv::IDC_OUTPUT_LIST))->selectedItems().size();
    currentIn = qobject_cast<QListWidget*>(d.Item(kv::IDC_INPUT_LIST))->selectedItems().size();
    thru = Checked(d);
    d.Command(kv::IDOK);
  });
  EXPECT_EQ(caption, "Device Configuration");
  // The computer running the test may have more devices, so only a least number is asked for. The
  // ASSERT also guards the indexing below.
  ASSERT_GE(outputs.size(), 2);
  EXPECT_EQ(outputs[0], "Built-in Synthesizer");
  EXPECT_EQ(outputs[1], "Loopback Out");
  ASSERT_GE(inputs.size(), 1);
  EXPECT_EQ(inputs[0], "Loopback In");
  EXPECT_EQ(outSelected, "<none>");
  EXPECT_EQ(inSelected, "<none>");
  EXPECT_EQ(currentOut, 0);
  EXPECT_EQ(currentIn, 0);
  EXPECT_FALSE(thru);
  EXPECT_EQ(Read("Output"), "(absent)") << "OK alone stores no device";
  // OK writes the thru setting even when the box was not touched, unlike the devices, which are
  // written when picked.
  EXPECT_EQ(Read("Midi Thru"), "OFF");
}

TEST_F(ConfigureDialogTest, PickingADeviceShowsItAndWritesItAtOnce) {
  std::string afterOutput, afterInput;
  QString shownOut, shownIn;
  Run([&](kv::TemplateDialog& d) {
    // Row 1 is the first real output, because the synthesizer takes row 0.
    Pick(d, kv::IDC_OUTPUT_LIST, 1);
    // Read while the dialog is still open: the device must be in the file before OK is pressed.
    afterOutput = Read("Output");
    Pick(d, kv::IDC_INPUT_LIST, 0);
    afterInput = Read("Input");
    shownOut = d.ItemText(kv::IDC_OUTPUT_SELECTED);
    shownIn = d.ItemText(kv::IDC_INPUT_SELECTED);
    d.Command(kv::IDOK);
  });
  EXPECT_EQ(afterOutput, "Loopback Out");
  EXPECT_EQ(afterInput, "Loopback In");
  EXPECT_EQ(shownOut, "Loopback Out");
  EXPECT_EQ(shownIn, "Loopback In");
  std::string name;
  // Device numbers leave out the synthesizer, so list row 1 is device 0. The name comes back
  // through the argument.
  EXPECT_EQ(kv::FindOutputDevice(name), 0);
  EXPECT_EQ(name, "Loopback Out");
}

// Keyboard focus may give a list a current row. That must not count as a pick, or walking through
// the dialog with Tab would change the stored devices.
TEST_F(ConfigureDialogTest, TabbingIntoAListChoosesNothing) {
  Run([&](kv::TemplateDialog& d) {
    d.Item(kv::IDC_OUTPUT_LIST)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.Item(kv::IDC_INPUT_LIST), Qt::Key_Tab);
    // Handles events that are still queued, so a late reaction to the focus change would be caught
    // before the dialog closes.
    QCoreApplication::processEvents();
    d.Command(kv::IDOK);
  });
  EXPECT_EQ(Read("Output"), "(absent)");
  EXPECT_EQ(Read("Input"), "(absent)");
}

TEST_F(ConfigureDialogTest, TheSynthesizerHeadsTheListAndIsFoundAsDeviceMinusOne) {
  Run([&](kv::TemplateDialog& d) {
    Pick(d, kv::IDC_OUTPUT_LIST, 0);
    d.Command(kv::IDOK);
  });
  EXPECT_EQ(Read("Output"), "Built-in Synthesizer");
  std::string name;
  // Row 0 answers -1, one below the first real device, so -1 means the synthesizer here and not
  // "nothing found".
  EXPECT_EQ(kv::FindOutputDevice(name), -1);
  EXPECT_EQ(kv::Engine().mapperListed.load(), 1);
}

TEST_F(ConfigureDialogTest, TheThruBoxFollowsTheFileOnlyWhenAnInputIsStored) {
  struct Case {
    const char* input;
    const char* thru;
    bool checked;
  };
  // The third case is the one that matters: the file says ON, but with no input stored there is
  // nothing to pass through and the box is shown unchecked.
  for (const Case c :
       {Case{"Loopback In", "ON", true}, Case{"Loopback In", "OFF", false}, Case{"<none>", "ON", false}}) {
    SCOPED_TRACE(std::string(c.input) + " / " + c.thru);
    std::remove(kv::ProfilePath().c_str());
    Store("Input", c.input);
    Store("Midi Thru", c.thru);
    // Starting from the wrong value makes the test fail if the action does not run.
    bool checked = !c.checked;
    Run([&](kv::TemplateDialog& d) {
      checked = Checked(d);
      d.Command(kv::IDCANCEL);
    });
    EXPECT_EQ(checked, c.checked);
  }
}

// The two kinds of setting differ: a device is stored by the click itself, so Cancel cannot take
// it back, while the thru box is read when OK is pressed. Escape stands for Cancel here.
TEST_F(ConfigureDialogTest, CancelKeepsThePickedDevicesButNotTheThruSetting) {
  Store("Midi Thru", "OFF");
  Run([&](kv::TemplateDialog& d) {
    Pick(d, kv::IDC_OUTPUT_LIST, 1);
    Pick(d, kv::IDC_INPUT_LIST, 0);
    kv::SetChecked(&d, kv::IDC_MIDI_THRU, true);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(Read("Output"), "Loopback Out");
  EXPECT_EQ(Read("Input"), "Loopback In");
  EXPECT_EQ(Read("Midi Thru"), "OFF");
}

TEST_F(ConfigureDialogTest, OkSavesTheThruBoxAndTheEngineUsesIt) {
  Store("Input", "Loopback In");
  Run([&](kv::TemplateDialog& d) {
    kv::SetChecked(&d, kv::IDC_MIDI_THRU, true);
    // The OK control may be a plain button or a picture button of another class. A button gets a
    // real click; for anything else the command is sent directly.
    auto* ok = qobject_cast<QAbstractButton*>(d.Item(kv::IDOK));
    if (ok) {
      QTest::mouseClick(ok, Qt::LeftButton);
    } else {
      d.Command(kv::IDOK);  // a picture button that is not a QAbstractButton
    }
  });
  EXPECT_EQ(Read("Midi Thru"), "ON");
  // Besides the file, the running engine must have taken the setting over, without a restart.
  EXPECT_EQ(kv::Engine().midiThru.load(), 1);
}

// The name shown depends on the devices present now, but looking at the dialog must not erase the
// stored name, so the device can be found again when it is back.
TEST_F(ConfigureDialogTest, AStoredDeviceThatIsGoneReadsAsNoneAndTheFileKeepsIt) {
  Store("Output", "Yesterday's Interface");
  QString shown;
  Run([&](kv::TemplateDialog& d) {
    shown = d.ItemText(kv::IDC_OUTPUT_SELECTED);
    d.Command(kv::IDCANCEL);
  });
  EXPECT_EQ(shown, "<none>");
  EXPECT_EQ(Read("Output"), "Yesterday's Interface");
}

// Set KV_SCREENSHOT_DIR to keep the picture ("configura-pipewire.png").
TEST_F(ConfigureDialogTest, OnPipeWireWithoutJackALineAboveOkNamesPwJack) {
  // A PipeWire server of the test's own (its socket is all the dialog looks at) and JACK at a
  // server name nobody serves, as when the editor was not started under pw-jack.
  kvtest::TempDir runtime;
  // An empty folder of the test's own hides any PipeWire that runs on the computer, so the first
  // pass starts from "not running" whatever the machine has.
  setenv("PIPEWIRE_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("JACK_DEFAULT_SERVER", "kvtest-no-such-jack-server", 1);
  bool lineWithout = true;
  Run([&](kv::TemplateDialog& d) {
    // A missing control, not an empty or hidden one, is how the dialog leaves the line out.
    lineWithout = d.Item(kv::IDC_PIPEWIRE_HINT) != nullptr;
    d.Command(kv::IDCANCEL);
  });
  EXPECT_FALSE(lineWithout) << "no line while PipeWire does not run";

  // Only the socket's presence changes between the two passes; the JACK name stays the same, so
  // the line must come from PipeWire having been found.
  kvtest::ListeningSocket pipewire(runtime.File("pipewire-0"));
  ASSERT_TRUE(pipewire.Listening());
  QImage shot;
  QString text;
  QRect line, ok, lowest;
  int needed = 0;
  Run([&](kv::TemplateDialog& d) {
    shot = d.grab().toImage();
    auto* label = qobject_cast<QLabel*>(d.Item(kv::IDC_PIPEWIRE_HINT));
    ASSERT_NE(label, nullptr);
    text = label->text();
    line = label->geometry();
    // The label wraps, so its needed height depends on its width: this is the height the text
    // takes at the width it was given.
    needed = label->heightForWidth(line.width());
    ok = d.Item(kv::IDOK)->geometry();
    // Finds the lowest edge among the dialog's direct children, leaving out the hint, the OK
    // button and hidden controls. A null rectangle marks the first round, where the first control
    // is taken as it is.
    for (QWidget* control : d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (control != label && control != d.Item(kv::IDOK) && control->isVisibleTo(&d))
        lowest = lowest.isNull() || control->geometry().bottom() > lowest.bottom() ? control->geometry() : lowest;
    d.Command(kv::IDCANCEL);
  });
  unsetenv("PIPEWIRE_RUNTIME_DIR");
  unsetenv("JACK_DEFAULT_SERVER");
  if (const char* kept = std::getenv("KV_SCREENSHOT_DIR")) {
    std::filesystem::create_directories(kept);
    EXPECT_TRUE(shot.save(QString::fromUtf8(kept) + "/configura-pipewire.png"));
  }
  // The text is compared whole because it tells the user the command to type.
  EXPECT_EQ(text.toStdString(),
            "PipeWire is running, but no JACK server answers: start \"pw-jack kvpro\" to use PipeWire's JACK ports.");
  // The order from top to bottom must be: the other controls, the hint, the OK button. Strict
  // comparisons mean that no two of them share a row of pixels.
  EXPECT_GT(line.top(), lowest.bottom()) << "under every other control";
  EXPECT_GT(ok.top(), line.bottom()) << "above the OK button";
  EXPECT_LE(needed, line.height()) << "the hint does not fit its line";
  for (const QRect& r : {line, ok}) EXPECT_TRUE(shot.rect().contains(r)) << "outside the dialog";
}

// The class is checked only if the picture button's class is registered. If it is not, the dialog
// must still have something that answers to OK.
TEST_F(ConfigureDialogTest, TheOkButtonIsThePictureButtonWhenTheButtonLibraryIsLoaded) {
  bool haveOk = false;
  QString className;
  Run([&](kv::TemplateDialog& d) {
    QWidget* ok = d.Item(kv::IDOK);
    haveOk = ok != nullptr;
    if (ok) className = ok->metaObject()->className();
    d.Command(kv::IDOK);
  });
  EXPECT_TRUE(haveOk) << "the dialog must always be closable with OK";
  if (kv::IsControlClassRegistered("ZkCtrl")) {
    EXPECT_NE(className, "QPushButton");
  }
}

TEST_F(ConfigureDialogTest, TheSoundFontLineShowsTheFontAndTheButtonStoresAPickedOne) {
  if (!std::filesystem::exists(kv::kSmallGmSoundFont))
    GTEST_FAIL() << "TimGM6mb is not installed (make test installs timgm6mb-soundfont)";
  kvtest::TempDir fonts;
  setenv("KVPRO_SOUNDFONT_DIR", fonts.path().c_str(), 1);
  std::filesystem::create_symlink(kv::kSmallGmSoundFont, fonts.File("TimGM6mb.sf2"));
  // The copy has a space in its name and the other extension, so the test also covers a path with
  // spaces and the .sf3 half of the filter.
  const std::string mine = fonts.File("My Drums.sf3");
  std::filesystem::copy_file(kv::kSmallGmSoundFont, mine);
  QString before, after, title, pattern;
  kv::ClearShownFileDialogs();
  Run([&](kv::TemplateDialog& d) {
    before = d.ItemText(kv::IDC_SOUND_FONT_NAME);
    auto* button = qobject_cast<QAbstractButton*>(d.Item(kv::IDC_SOUND_FONT_BUTTON));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Sound Font...");
    // The answer must be queued before the click, since the file dialog opens and is answered
    // inside the click's handler. When mouseClick returns, the new name is already shown.
    kv::PushFileDialogAnswer(QString::fromStdString(mine));
    QTest::mouseClick(button, Qt::LeftButton);
    after = d.ItemText(kv::IDC_SOUND_FONT_NAME);
    d.Command(kv::IDCANCEL);
  });
  unsetenv("KVPRO_SOUNDFONT_DIR");
  EXPECT_EQ(before, "TimGM6mb.sf2") << "with nothing stored, the default font";
  ASSERT_EQ(kv::ShownFileDialogs().size(), 1u);
  // The recorded dialog must be one for opening, not saving, and must offer both font extensions.
  EXPECT_EQ(kv::ShownFileDialogs()[0].title, "Sound Font");
  EXPECT_EQ(kv::ShownFileDialogs()[0].filterPattern, "*.sf2 *.sf3");
  EXPECT_FALSE(kv::ShownFileDialogs()[0].save);
  EXPECT_EQ(after, "My Drums.sf3");
  // The line in the dialog shows the bare file name, while the file keeps the full path.
  EXPECT_EQ(Read("Sound Font"), mine) << "written at once, kept after Cancel like a picked device";
}

TEST_F(ConfigureDialogTest, AFileThatIsNoSoundFontIsRefusedByNameAndTheChoiceIsKept) {
  kvtest::TempDir dir;
  const std::string bad = dir.File("readme.sf2");
  std::FILE* f = std::fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a sound font", f);
  std::fclose(f);
  // A good font is stored first, so "not changed" can be seen both in the dialog and in the file.
  Store("Sound Font", kv::kSmallGmSoundFont);
  kv::ClearShownMessageBoxes();
  // The box is answered with OK without being scripted. If a second box came up, it would be
  // answered too and then show in the count below.
  kv::SetUnscriptedMessageBoxAnswer(kv::IDOK);
  QString shown;
  Run([&](kv::TemplateDialog& d) {
    // Two tries in one dialog: the first picks the bad file, the second, with no value, is a user
    // who cancels the file dialog. Neither may change the choice.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QString::fromStdString(bad)), std::optional<QString>(std::nullopt)}) {
      kv::PushFileDialogAnswer(answer);
      d.Command(kv::IDC_SOUND_FONT_BUTTON);
    }
    shown = d.ItemText(kv::IDC_SOUND_FONT_NAME);
    d.Command(kv::IDOK);
  });
  // The answer is kept outside the test, so it is taken back for the tests that follow.
  kv::SetUnscriptedMessageBoxAnswer(std::nullopt);
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u) << "one box for the bad file, none for Cancel";
  EXPECT_EQ(kv::ShownMessageBoxes()[0].text.toStdString(),
            "The built-in synthesizer cannot play the sound font \"" + bad +
                "\": the file is not a sound font. The sound font is not changed.");
  EXPECT_EQ(shown, "TimGM6mb.sf2");
  EXPECT_EQ(Read("Sound Font"), kv::kSmallGmSoundFont);
}

// Set KV_SCREENSHOT_DIR to keep the picture ("configura.png").
TEST_F(ConfigureDialogTest, TheFontLineAndItsButtonSitUnderTheOutputListWithTheirTextsWhole) {
  Store("Sound Font", kv::kSmallGmSoundFont);
  QImage shot;
  std::map<int, QRect> places;
  QFontMetrics metrics{QFont()};
  Run([&](kv::TemplateDialog& d) {
    shot = d.grab().toImage();
    // Taken from the dialog's own font, because widths measured with the default font could differ
    // from what is drawn.
    metrics = QFontMetrics(d.font());
    for (int id : {kv::IDC_OUTPUT_LIST, kv::IDC_OUTPUT_SELECTED, kv::IDC_SOUND_FONT_NAME, kv::IDC_SOUND_FONT_BUTTON,
                   kv::IDC_MIDI_THRU, kv::IDOK})
      places[id] = d.Item(id) ? d.Item(id)->geometry() : QRect();
    d.Command(kv::IDCANCEL);
  });
  if (const char* kept = std::getenv("KV_SCREENSHOT_DIR")) {
    std::filesystem::create_directories(kept);
    EXPECT_TRUE(shot.save(QString::fromUtf8(kept) + "/configura.png"));
  }
  const QRect name = places[kv::IDC_SOUND_FONT_NAME];
  const QRect button = places[kv::IDC_SOUND_FONT_BUTTON];
  // A control that was missing has a null rectangle, which QRect::contains does not accept, so
  // this also fails if one of the three does not exist.
  for (int id : {kv::IDC_SOUND_FONT_NAME, kv::IDC_SOUND_FONT_BUTTON, kv::IDOK})
    EXPECT_TRUE(shot.rect().contains(places[id])) << id << " lies outside the dialog";
  EXPECT_GT(name.top(), places[kv::IDC_OUTPUT_SELECTED].bottom()) << "under the output device selected";
  EXPECT_GE(name.left(), places[kv::IDC_OUTPUT_LIST].left());
  EXPECT_GT(button.top(), name.bottom());
  for (int other : {kv::IDC_MIDI_THRU, kv::IDOK, kv::IDC_OUTPUT_SELECTED}) {
    EXPECT_FALSE(name.intersects(places[other])) << other;
    EXPECT_FALSE(button.intersects(places[other])) << other;
  }
  EXPECT_LE(metrics.horizontalAdvance("TimGM6mb.sf2"), name.width()) << "the file name is cut";
  // Leaves 4 pixels of the button's width for its frame.
  EXPECT_LE(metrics.horizontalAdvance("Sound Font..."), button.width() - 4) << "the button's text is cut";
  // Geometry alone does not prove that anything is drawn, so the pixels of the line darker than
  // grey 90 are counted. More than 8 of them are taken as text.
  int dark = 0;
  for (int y = name.top(); y <= name.bottom(); ++y)
    for (int x = name.left(); x <= name.right(); ++x)
      if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 90) ++dark;
  EXPECT_GT(dark, 8) << "the font line shows no text";
}

// The path is inside the program's Qt resources, so this fails if the library's resources are not
// linked in or registered.
TEST(Kvlib2Resources, TheLibraryCarriesItsIcon) {
  EXPECT_TRUE(QFile::exists(":/kvlib2/icons/ICON_1.png"));
}

}  // namespace

namespace {

TEST_F(ConfigureDialogTest, TheClockBoxesShowTheFileAndOkWritesThem) {
  struct Case {
    const char* clockOut;  // nullptr: the key is absent, as in files from before
    const char* clockIn;
    bool shownOut, shownIn;
    bool setOut, setIn;  // what the user leaves checked before OK
  };
  // An absent key counts as off. The third case, for example, shows Clock Out checked and Clock In
  // not; the user checks both and the file then holds ON and ON. The last one goes the other way
  // and ends with both OFF.
  const Case cases[] = {
      {nullptr, nullptr, false, false, false, false},
      {nullptr, nullptr, false, false, true, false},
      {"ON", "OFF", true, false, true, true},
      {"OFF", "ON", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clockOut ? c.clockOut : "absent") + " / " + (c.clockIn ? c.clockIn : "absent"));
    // SetUp runs once for the whole test, so each case removes the file itself; otherwise "absent"
    // would find the keys written by the case before.
    std::remove(kv::ProfilePath().c_str());
    if (c.clockOut) Store("Clock Out", c.clockOut);
    if (c.clockIn) Store("Clock In", c.clockIn);
    bool shownOut = !c.shownOut, shownIn = !c.shownIn;
    Run([&](kv::TemplateDialog& d) {
      shownOut = kv::IsChecked(&d, kv::IDC_SEND_CLOCK);
      shownIn = kv::IsChecked(&d, kv::IDC_FOLLOW_CLOCK);
      kv::SetChecked(&d, kv::IDC_SEND_CLOCK, c.setOut);
      kv::SetChecked(&d, kv::IDC_FOLLOW_CLOCK, c.setIn);
      d.Command(kv::IDOK);
    });
    EXPECT_EQ(shownOut, c.shownOut);
    EXPECT_EQ(shownIn, c.shownIn);
    // OK writes both keys, also when they were absent and the boxes stayed unchecked, so
    // "(absent)" is not accepted here.
    EXPECT_EQ(Read("Clock Out"), c.setOut ? "ON" : "OFF");
    EXPECT_EQ(Read("Clock In"), c.setIn ? "ON" : "OFF");
    // The settings are read back through the engine's own functions too, so the dialog and the
    // engine must agree on key names and on what ON means.
    EXPECT_EQ(kv::ReadClockOutSetting(), c.setOut);
    EXPECT_EQ(kv::ReadClockInSetting(), c.setIn);
  }
}

// The keys must stay absent, not become OFF: Cancel writes nothing for these boxes.
TEST_F(ConfigureDialogTest, CancelLeavesTheClockKeysAsTheyWere) {
  Run([&](kv::TemplateDialog& d) {
    kv::SetChecked(&d, kv::IDC_SEND_CLOCK, true);
    kv::SetChecked(&d, kv::IDC_FOLLOW_CLOCK, true);
    d.Command(kv::IDCANCEL);
  });
  EXPECT_EQ(Read("Clock Out"), "(absent)");
  EXPECT_EQ(Read("Clock In"), "(absent)");
  EXPECT_FALSE(kv::ReadClockOutSetting());
}

TEST_F(ConfigureDialogTest, TheTransportBoxesShowTheFileAndOkWritesThemTheTimebaseOnlyWithFollow) {
  struct Case {
    const char* transport;  // nullptr: the key is absent, as in files from before
    const char* timebase;
    bool shownFollow, shownTimebase, timebaseEnabled;
    bool setFollow, setTimebase;  // what the user leaves checked before OK
    const char* writtenFollow;
    const char* writtenTimebase;
  };
  // The timebase box depends on the follow box. In the last case the file says ON for the timebase
  // but OFF for the transport, so it is shown unchecked and disabled. The test then checks it from
  // code, which works on a disabled box, and OK must still write OFF.
  const Case cases[] = {
      {nullptr, nullptr, false, false, false, false, false, "OFF", "OFF"},
      {nullptr, nullptr, false, false, false, true, true, "ON", "ON"},
      {"ON", "OFF", true, false, true, true, false, "ON", "OFF"},
      {"ON", "ON", true, true, true, false, false, "OFF", "OFF"},
      // A timebase master that does not follow the transport is no master: neither shown nor kept.
      {"OFF", "ON", false, false, false, false, true, "OFF", "OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.transport ? c.transport : "absent") + " / " + (c.timebase ? c.timebase : "absent"));
    std::remove(kv::ProfilePath().c_str());
    if (c.transport) Store("JACK Transport", c.transport);
    if (c.timebase) Store("JACK Timebase", c.timebase);
    bool shownFollow = !c.shownFollow, shownTimebase = !c.shownTimebase, enabled = !c.timebaseEnabled;
    bool enabledAfterFollow = false;
    Run([&](kv::TemplateDialog& d) {
      shownFollow = kv::IsChecked(&d, kv::IDC_FOLLOW_TRANSPORT);
      shownTimebase = kv::IsChecked(&d, kv::IDC_TIMEBASE_MASTER);
      enabled = d.Item(kv::IDC_TIMEBASE_MASTER)->isEnabled();
      // The follow box is set first, because changing it is what enables or disables the timebase
      // box. The state is read before the next step to show that this happens at once and not only
      // when the dialog opens.
      kv::SetChecked(&d, kv::IDC_FOLLOW_TRANSPORT, c.setFollow);
      enabledAfterFollow = d.Item(kv::IDC_TIMEBASE_MASTER)->isEnabled();
      kv::SetChecked(&d, kv::IDC_TIMEBASE_MASTER, c.setTimebase);
      d.Command(kv::IDOK);
    });
    EXPECT_EQ(shownFollow, c.shownFollow);
    EXPECT_EQ(shownTimebase, c.shownTimebase);
    EXPECT_EQ(enabled, c.timebaseEnabled);
    EXPECT_EQ(enabledAfterFollow, c.setFollow) << "the timebase box follows the follow box";
    EXPECT_EQ(Read("JACK Transport"), c.writtenFollow);
    EXPECT_EQ(Read("JACK Timebase"), c.writtenTimebase);
    // The engine's reading of the transport setting must match what was written.
    EXPECT_EQ(kv::ReadJackTransportSetting(), std::string(c.writtenFollow) == "ON");
  }
}

TEST_F(ConfigureDialogTest, CancelLeavesTheTransportKeysAsTheyWere) {
  Run([&](kv::TemplateDialog& d) {
    kv::SetChecked(&d, kv::IDC_FOLLOW_TRANSPORT, true);
    // Both boxes are checked, in the order in which a user could do it, so both keys have a change
    // that Cancel must drop.
    kv::SetChecked(&d, kv::IDC_TIMEBASE_MASTER, true);
    d.Command(kv::IDCANCEL);
  });
  EXPECT_EQ(Read("JACK Transport"), "(absent)");
  EXPECT_EQ(Read("JACK Timebase"), "(absent)");
}

TEST_F(ConfigureDialogTest, TheClockAndTransportBoxesStandUnderTheThruBoxInsideTheDialogWithTheirTextsWhole) {
  std::map<int, QRect> at;
  std::map<int, QString> texts;
  QRect dialog;
  int indicator = 0;
  QFontMetrics metrics{QFont()};
  // The order in this array is the expected order from top to bottom; the loop below compares each
  // box with the one before it.
  const int boxes[] = {kv::IDC_MIDI_THRU, kv::IDC_SEND_CLOCK, kv::IDC_FOLLOW_CLOCK, kv::IDC_FOLLOW_TRANSPORT,
                       kv::IDC_TIMEBASE_MASTER};
  Run([&](kv::TemplateDialog& d) {
    for (int id : boxes) {
      at[id] = d.Item(id)->geometry();
      texts[id] = d.ItemText(id);
    }
    at[kv::IDOK] = d.Item(kv::IDOK)->geometry();
    at[kv::IDC_OUTPUT_LIST] = d.Item(kv::IDC_OUTPUT_LIST)->geometry();
    at[kv::IDC_SOUND_FONT_BUTTON] = d.Item(kv::IDC_SOUND_FONT_BUTTON)->geometry();
    metrics = QFontMetrics(d.font());
    // A check box needs room for its square and the gap as well as its text. Both come from the
    // style in use, so the sum fits the look the test runs with.
    indicator =
        d.style()->pixelMetric(QStyle::PM_IndicatorWidth) + d.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    dialog = d.rect();
    d.Command(kv::IDCANCEL);
  });
  EXPECT_EQ(texts[kv::IDC_FOLLOW_TRANSPORT], "Follow JACK Transport");
  EXPECT_EQ(texts[kv::IDC_TIMEBASE_MASTER], "JACK Timebase Master");
  for (std::size_t i = 1; i < std::size(boxes); ++i) {
    EXPECT_EQ(at[boxes[i]].left(), at[kv::IDC_MIDI_THRU].left()) << boxes[i];
    // QRect::bottom() is the last row inside the rectangle, so a box that follows without a gap
    // has a top one greater and passes.
    EXPECT_GE(at[boxes[i]].top(), at[boxes[i - 1]].bottom()) << boxes[i] << " under " << boxes[i - 1];
  }
  for (int id : boxes) {
    EXPECT_TRUE(dialog.contains(at[id])) << id << " outside the dialog";
    EXPECT_FALSE(at[id].intersects(at[kv::IDOK])) << id;
    // The boxes share the height of the dialog with the output list, so they must end to the left
    // of it.
    EXPECT_LT(at[id].right(), at[kv::IDC_OUTPUT_LIST].left()) << id << " reaches into the output column";
    // The text starts after the square and the gap, so the width needed is the sum of both;
    // comparing the text alone would miss a label cut at its end.
    EXPECT_LE(indicator + metrics.horizontalAdvance(texts[id]), at[id].width()) << "the text of " << id << " is cut";
  }
  EXPECT_TRUE(dialog.contains(at[kv::IDOK]));
}

}  // namespace
