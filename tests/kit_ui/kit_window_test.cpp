// The drum kit window: its controls, the edits reaching the pattern windows, kit files, the default
// kit in KVPRO.INI and the kit the program starts with.
#include <algorithm>
#include <filesystem>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "document/commands.h"
#include "document/file_commands_core.h"
#include "kit/kit_file.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window_messages.h"
#include "tests/kit_ui/kit_ui_fixture.h"

namespace kv {
namespace {

using kvtest::GridRect;
using kvtest::KitUiFixture;
using kvtest::NameColumnRect;

// The expected text of a list row, formatted by KitListRowText from the kit itself. Some tests
// also compare rows with literal text such as "\tKick\t36", so a wrong format cannot hide behind
// this helper.
QString Row(const DrumKit& kit, int line) {
  return QString::fromStdString(KitListRowText(kit, line));
}

// Copies the texts of the recorded message boxes in order, so that one comparison checks the
// wording, the number and the order of the messages since the record was last cleared.
std::vector<QString> ShownTexts() {
  std::vector<QString> texts;
  for (const auto& box : ShownMessageBoxes()) texts.push_back(box.text);
  return texts;
}

// The edit loses the focus as when the user moves on, without needing the window on the screen.
void LeaveEdit(QWidget* kit, int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(FindControl(kit, id));
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  // setText alone does not move the focus; this event is what stands for leaving the field.
  // sendEvent delivers it before returning, so callers can check the document at once.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &out);
}

// Selects a row without mouse or focus, so no edit is left on the way. ASSERT_NE ends only this
// helper: with the list missing, the test is marked failed but its caller runs on.
void SelectRow(QWidget* kit, int row) {
  auto* list = qobject_cast<QListWidget*>(FindControl(kit, kKitList));
  ASSERT_NE(list, nullptr);
  list->setCurrentRow(row);
}

std::string IniValue(const char* key) {
  return GetProfileString("Drum Kit", key, "<none>", ProfilePath());
}

TEST_F(KitUiFixture, StartsMinimizedAtTheRightOfTheClientWithItsControlsAndTheStandardKit) {
  KitWindow* kit = kitWindow();
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(WindowClassOf(kit), "Inst");
  QMdiSubWindow* sub = kitSubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isMinimized());
  EXPECT_EQ(sub->windowTitle(), "Drum Kit - standard");

  const LayoutUnits u = frame().units();
  const QRect client = frame().mdiClientScreenRect;
  // A minimized window has the geometry of its icon, so it is restored before its place is
  // measured.
  sub->showNormal();
  Settle();
  // At the client's right edge, kept inside the part of the client its children show in.
  QRect place(client.x() + client.width() - 190 * u.unitX - 5, (client.y() + client.height()) / 4, 190 * u.unitX,
              140 * u.unitY);
  // moveRight shifts the rectangle and keeps its width. With a client at x 0, 1000 wide, and unitX
  // 2, the window is 380 wide, starts at 615 and ends at 994; a viewport only 990 wide ends at
  // 989, so the window moves 5 pixels to the left.
  place.moveRight(std::min(place.right(), frame().mdiClient()->viewport()->rect().right()));
  EXPECT_EQ(sub->geometry(), place);

  struct Expected {
    int id;
    QString text;
    QRect units;
  };
  // Places are in layout units and are scaled by the frame's units below. With unitX 2 and unitY 3
  // the list at {14, 38, 110, 68} stands at pixel (28, 114) and measures 220 by 204.
  const Expected controls[] = {
      {kKitList, "", {14, 38, 110, 68}},
      {kKitNameEdit, "Kick", {14, 9, 52, 12}},
      {kKitKeyEdit, "36", {86, 9, 15, 12}},
      {kKitLoadButton, "Load", {133, 38, 50, 12}},
      {kKitSaveAsButton, "Save as...", {133, 53, 50, 12}},
      {kKitSetDefaultButton, "Set as Default", {133, 68, 50, 12}},
      {kKitConvertButton, "Convert D/K", {133, 83, 50, 12}},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.id);
    QWidget* control = FindControl(kit, c.id);
    ASSERT_NE(control, nullptr);
    if (c.id != kKitList) {
      EXPECT_EQ(ControlText(kit, c.id), c.text);
    }
    ExpectAtPlace(control, QRect(c.units.x() * u.unitX, c.units.y() * u.unitY, c.units.width() * u.unitX,
                                 c.units.height() * u.unitY));
  }
  QStringList labels;
  for (QObject* child : kit->children())
    if (auto* label = qobject_cast<QLabel*>(child)) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"Instruments", "Keys"}));

  QStringList expected;
  for (int line = 0; line < kLines; ++line) expected << Row(doc().kit, line);
  EXPECT_EQ(Rows(kit, kKitList), expected);
  EXPECT_EQ(Rows(kit, kKitList)[0], "\tKick\t36");
  auto* list = qobject_cast<QListWidget*>(FindControl(kit, kKitList));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(kit->currentKitEntry(), 0);
  // The name starts out fully selected, so that typing replaces it.
  EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(kit, kKitNameEdit))->selectedText(), "Kick");
}

TEST_F(KitUiFixture, ClosingTheKitWindowOnlyMinimizesIt) {
  QMdiSubWindow* sub = kitSubWindow();
  sub->showNormal();
  Settle();
  sub->close();
  Settle();
  // The same pointer as before the close shows that the window was kept, not destroyed and made
  // anew.
  EXPECT_EQ(kitSubWindow(), sub);
  EXPECT_TRUE(sub->isMinimized());
  EXPECT_TRUE(frame().mdiClient()->subWindowList().contains(sub));
}

TEST_F(KitUiFixture, SelectingARowShowsItsEntryInTheEditFields) {
  SelectRow(kitWindow(), 6);
  EXPECT_EQ(kitWindow()->currentKitEntry(), 6);
  EXPECT_EQ(ControlText(kitWindow(), kKitNameEdit), QString::fromStdString(doc().kit.Name(6)));
  EXPECT_EQ(ControlText(kitWindow(), kKitKeyEdit), QString::number(doc().kit.Key(6)));
}

TEST_F(KitUiFixture, ANameEditedInTheKitWindowRepaintsOnlyTheNameColumnOfEveryOpenPatternWindow) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  // A window hidden behind another gets no paint events, so each of the three (the one from the
  // start and two new ones) needs its own visible column.
  ArrangePatternWindowsSideBySide();
  const auto windows = OpenPatternWindows();
  ASSERT_EQ(windows.size(), 3u);
  std::vector<QImage> before;
  std::vector<std::unique_ptr<kvtest::PaintRecorder>> recorders;
  for (PatternWindow* w : windows) {
    // The picture is taken before the recorder exists, because grab paints the widget and that
    // paint would be recorded as if the edit had caused it.
    before.push_back(w->grab(NameColumnRect(w)).toImage());
    recorders.push_back(std::make_unique<kvtest::PaintRecorder>(w));
  }
  const std::int16_t key = doc().kit.Key(3);
  // Cleared here so that the check for a modified document below can only be met by what follows,
  // not by the new patterns.
  doc().modified = false;

  SelectRow(kitWindow(), 3);
  LeaveEdit(kitWindow(), kKitNameEdit, "Woodblock Hi");  // 12 characters
  // Of the 12 characters typed, the first nine are kept: "Woodblock Hi" becomes "Woodblock". The
  // key of the entry stays as it was.
  EXPECT_EQ(doc().kit.Name(3), "Woodblock");
  EXPECT_EQ(doc().kit.Key(3), key);
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(Rows(kitWindow(), kKitList)[3], "\tWoodblock\t" + QString::number(key));
  EXPECT_EQ(kitWindow()->currentKitEntry(), 3);

  // Updates are only scheduled by the edit; the paint events arrive when the event loop runs, so
  // the recorders are read after this.
  Settle();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(i);
    PatternWindow* w = windows[i];
    // A copy, taken before the grab at the end of the loop adds its own paint to the recorder.
    const QRegion painted = recorders[i]->painted();
    EXPECT_TRUE(painted.contains(NameColumnRect(w))) << "name column not repainted";
    EXPECT_FALSE(painted.intersects(GridRect(w))) << "the grid was repainted too";
    EXPECT_NE(w->grab(NameColumnRect(w)).toImage(), before[i]);
  }
}

TEST_F(KitUiFixture, TheNameIsStoredIntoTheEntryBeingEditedWhenTheUserClicksAnotherRow) {
  QMdiSubWindow* sub = kitSubWindow();
  sub->showNormal();
  // The clicks and keys below are real input events, and the name field can only hold and lose the
  // focus in a shown, active window.
  frame().mdiClient()->setActiveSubWindow(sub);
  Settle();
  auto* list = qobject_cast<QListWidget*>(FindControl(kitWindow(), kKitList));
  auto* name = qobject_cast<QLineEdit*>(FindControl(kitWindow(), kKitNameEdit));
  const QRect row4 = list->visualItemRect(list->item(4));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row4.center());
  ASSERT_EQ(kitWindow()->currentKitEntry(), 4);
  name->setFocus();
  // Selecting everything makes the typed keys replace the old name instead of adding to it.
  name->selectAll();
  QTest::keyClicks(name, "Gong");
  const QRect row7 = list->visualItemRect(list->item(7));
  // This one click both takes the focus from the name field and selects row 7. The pending "Gong"
  // has to be stored while entry 4 is still current; stored after the change of row, it would
  // overwrite the name of entry 7.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row7.center());
  Settle();
  EXPECT_EQ(doc().kit.Name(4), "Gong");
  EXPECT_NE(doc().kit.Name(7), "Gong");
  EXPECT_EQ(kitWindow()->currentKitEntry(), 7);
  EXPECT_EQ(name->text(), QString::fromStdString(doc().kit.Name(7)));
}

TEST_F(KitUiFixture, TheKeyEditTakesTwoCharactersAndMapsOnlyTheNewKeyToTheLine) {
  // Line 2 of the standard kit plays key 38; line 3 plays 40.
  ASSERT_EQ(doc().kit.Key(2), 38);
  ASSERT_EQ(doc().kit.Key(3), 40);
  struct Case {
    QString typed;
    int key;
    int line40;  // the line key 40 plays afterwards
  };
  const Case cases[] = {
      {"40", 40, 2},   // the new key plays the line, and its old key 38 still does
      {"5", 5, 3},     // no key-map entry below 35: key 40 stays with line 3
      {"4x", 4, 3},    // the number ends at the first other character
      {"", 0, 3},      // no digit at all
      {" 7", 7, 3},    // leading blanks are skipped
      {"-5", -5, 3},   // and one sign is taken
      {"123", 12, 3},  // only two characters are read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    Restart();
    SelectRow(kitWindow(), 2);
    doc().modified = false;
    LeaveEdit(kitWindow(), kKitKeyEdit, c.typed);
    EXPECT_EQ(doc().kit.Key(2), c.key);
    EXPECT_EQ(doc().kit.Name(2), "Snare");
    EXPECT_EQ(doc().LineForKey(40), c.line40);
    // Entry 2 no longer has key 38, yet the map still leads there: an edit adds the new key and
    // does not take the old one out.
    EXPECT_EQ(doc().LineForKey(38), 2);
    EXPECT_EQ(Rows(kitWindow(), kKitList)[2], "\tSnare\t" + QString::number(c.key));
    EXPECT_TRUE(doc().modified);
  }
}

TEST_F(KitUiFixture, LoadReplacesTheKitAndSetAsDefaultMakesItTheKitOfTheNextStart) {
  DrumKit rock = kvtest::NumberedKit("Rock", 40);
  rock.SetKey(10, 45);  // lines 5 and 10 share key 45: the higher line plays it
  const std::string path = dir_.File("ROCK.KBR");
  kvtest::WriteKit(path, rock);
  frame().DispatchCommand(cmd::NewPattern);
  ArrangePatternWindowsSideBySide();
  // Made after the arrangement has settled, so the region holds only what is painted from here on.
  kvtest::PaintRecorder painted(patternWindow(1));
  doc().modified = false;

  // The answer is queued first, because the file dialog takes it while the command is still
  // running.
  PushFileDialogAnswer(QString::fromStdString(path));
  SendCommand(kitWindow(), kKitLoadButton);
  ASSERT_FALSE(ShownFileDialogs().empty());
  const FileDialogOptions& shown = ShownFileDialogs().back();
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.title, "Load an instrument file");
  EXPECT_EQ(shown.filterDescription, "Drum Kit file (*.kbr)");
  EXPECT_EQ(shown.filterPattern, "*.kbr");
  EXPECT_EQ(shown.defaultExtension, "kbr");
  EXPECT_TRUE(shown.fileMustExist);

  EXPECT_EQ(doc().kit.Name(0), "Rock0");
  // NumberedKit counts up from 40, so entry 25 has key 40 + 25 = 65. After the restart below the
  // same entry reads 0.
  EXPECT_EQ(doc().kit.Key(25), 65);
  EXPECT_EQ(doc().KitName(), "ROCK.KBR");
  EXPECT_EQ(doc().LineForKey(45), 10);
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - ROCK.KBR");
  EXPECT_EQ(Rows(kitWindow(), kKitList)[7], "\tRock7\t47");
  EXPECT_EQ(ControlText(kitWindow(), kKitNameEdit), "Rock0");
  EXPECT_TRUE(kitWindow()->kitFromDisk());
  Settle();
  EXPECT_TRUE(painted.painted().contains(NameColumnRect(patternWindow(1))));

  SendCommand(kitWindow(), kKitSetDefaultButton);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  // The profile holds two values: the full path to load from, and the bare file name that the
  // title shows.
  EXPECT_EQ(IniValue("Default"), path);
  EXPECT_EQ(IniValue("Name"), "ROCK.KBR");

  Restart();
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - ROCK.KBR");
  EXPECT_EQ(doc().kit.Name(9), "Rock9");
  EXPECT_EQ(doc().kit.Key(25), 0);  // start-up clears the 26th key
  // The map is built again from the loaded kit at start-up, and key 45, shared by entries 5 and
  // 10, goes to the higher line once more.
  EXPECT_EQ(doc().LineForKey(45), 10);
  EXPECT_EQ(Rows(kitWindow(), kKitList)[0], "\tRock0\t40");
}

TEST_F(KitUiFixture, AFailedOrCancelledLoadChangesNothingAndKeepsTheLoadedFileAsTheDefault) {
  const std::string path = dir_.File("JAZZ.KBR");
  kvtest::WriteKit(path, kvtest::NumberedKit("Jazz", 50));
  PushFileDialogAnswer(QString::fromStdString(path));
  SendCommand(kitWindow(), kKitLoadButton);
  ASSERT_EQ(doc().KitName(), "JAZZ.KBR");
  // The encoded kit covers all names and keys in one comparison; the key map is kept apart from it
  // and needs its own copy.
  const auto kitBefore = doc().kit.Encode();
  const auto mapBefore = doc().keyMap;

  // No path stands for a cancelled dialog.
  PushFileDialogAnswer(std::nullopt);
  SendCommand(kitWindow(), kKitLoadButton);
  PushFileDialogAnswer(QString::fromStdString(dir_.File("GONE.KBR")));
  SendCommand(kitWindow(), kKitLoadButton);
  // Exactly one message for the two attempts: the cancelled dialog is silent, and only the missing
  // file is reported.
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_EQ(doc().kit.Encode(), kitBefore);
  EXPECT_EQ(doc().keyMap, mapBefore);
  EXPECT_EQ(doc().KitName(), "JAZZ.KBR");
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - JAZZ.KBR");
  EXPECT_EQ(kitWindow()->kitPath(), path);

  // The two attempts must not have touched the remembered path either, so the default is still the
  // file loaded first.
  SendCommand(kitWindow(), kKitSetDefaultButton);
  EXPECT_EQ(IniValue("Default"), path);
  EXPECT_EQ(IniValue("Name"), "JAZZ.KBR");
}

TEST_F(KitUiFixture, SaveAsWritesTheKitAndNamesItAfterTheFile) {
  LeaveEdit(kitWindow(), kKitNameEdit, "Thump");
  doc().modified = false;
  const std::string path = dir_.File("MINE.KBR");
  PushFileDialogAnswer(QString::fromStdString(path));
  SendCommand(kitWindow(), kKitSaveAsButton);
  const FileDialogOptions& shown = ShownFileDialogs().back();
  EXPECT_TRUE(shown.save);
  EXPECT_EQ(shown.title, "Save As File");
  EXPECT_EQ(shown.filterDescription, "Drum Kit file (*.kbr)");
  EXPECT_EQ(shown.defaultExtension, "kbr");
  EXPECT_TRUE(shown.overwritePrompt);

  const auto bytes = ReadFileBytes(path, 1000);
  ASSERT_TRUE(bytes);
  const auto expected = doc().kit.Encode();
  EXPECT_EQ(*bytes, std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_EQ(doc().KitName(), "MINE.KBR");
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - MINE.KBR");
  // Saving the kit gives it a new name but does not mark the document as changed, unlike loading
  // one.
  EXPECT_FALSE(doc().modified);

  // A file that cannot be written: message 1, and the kit keeps its name.
  PushFileDialogAnswer(QString::fromStdString(dir_.File("no/such/folder/X.KBR")));
  SendCommand(kitWindow(), kKitSaveAsButton);
  // A single message in the record also shows that the successful save before it reported nothing.
  EXPECT_EQ(ShownTexts(), std::vector<QString>{"FILE NOT FOUND!"});
  EXPECT_EQ(doc().KitName(), "MINE.KBR");
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - MINE.KBR");
}

TEST_F(KitUiFixture, SetAsDefaultNeedsAKitLoadedFromDiskUnderItsOwnName) {
  const std::string path = dir_.File("ROCK.KBR");
  kvtest::WriteKit(path, kvtest::NumberedKit("Rock", 40));
  Document other;
  other.SetKitName("OTHER.KBR");
  other.patternCount = 1;
  const std::string project = dir_.File("other.kvp");

  // Three states in which the kit shown is not one loaded from disk under its present name:
  // nothing loaded, ROCK.KBR loaded and then saved as COPY.KBR, and ROCK.KBR loaded and then
  // replaced by the project's OTHER.KBR.
  enum class Before { Nothing, LoadThenSaveAsAnotherName, LoadThenOpenProjectWithAnotherKit };
  for (Before before :
       {Before::Nothing, Before::LoadThenSaveAsAnotherName, Before::LoadThenOpenProjectWithAnotherKit}) {
    SCOPED_TRACE(static_cast<int>(before));
    // Removed before the restart, since the program reads the profile when it starts and a case
    // may leave one behind.
    std::filesystem::remove(ProfilePath());
    Restart();
    ClearShownMessageBoxes();
    if (before != Before::Nothing) {
      PushFileDialogAnswer(QString::fromStdString(path));
      SendCommand(kitWindow(), kKitLoadButton);
      ASSERT_TRUE(kitWindow()->kitFromDisk());
    }
    if (before == Before::LoadThenSaveAsAnotherName) {
      PushFileDialogAnswer(QString::fromStdString(dir_.File("COPY.KBR")));
      SendCommand(kitWindow(), kKitSaveAsButton);
    }
    if (before == Before::LoadThenOpenProjectWithAnotherKit) {
      ASSERT_TRUE(WriteProjectFile(project, other));
      // Loading the kit has marked the document as changed; the project is opened from an
      // unchanged one.
      doc().modified = false;
      PushFileDialogAnswer(QString::fromStdString(project));
      frame().DispatchCommand(cmd::FileOpen);
      ASSERT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - OTHER.KBR");
    }
    SendCommand(kitWindow(), kKitSetDefaultButton);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{
                                "To set a default Drum Kit, you must before load it from an existing file on disk."});
    // Opening the project lists it among the recent files; the kit's section stays unwritten.
    EXPECT_EQ(IniValue("Name"), "<none>");
    EXPECT_EQ(IniValue("Default"), "<none>");
    if (before != Before::LoadThenOpenProjectWithAnotherKit) {
      EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    }
  }
}

TEST_F(KitUiFixture, TheStartUpKitComesFromTheProfile) {
  const std::string rock = dir_.File("ROCK.KBR");
  kvtest::WriteKit(rock, kvtest::NumberedKit("Rock", 40));
  struct Case {
    const char* name;  // "Name", or nullptr for none
    std::string path;  // "Default"
    QString title;
    std::string firstEntry;
    std::vector<QString> messages;
  };
  const std::vector<Case> cases = {
      {nullptr, "", "Drum Kit - standard", "Kick", {}},
      // "standard" never consults Default.
      {"standard", rock, "Drum Kit - standard", "Kick", {}},
      {"ROCK.KBR", rock, "Drum Kit - ROCK.KBR", "Rock0", {}},
      {"ROCK.KBR",
       dir_.File("deleted.kbr"),
       "Drum Kit - ROCK.KBR",
       "Kick",
       {"The Drum Kit default file has not been found on disk. Loading standard..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " " + c.path);
    std::filesystem::remove(ProfilePath());
    if (c.name) {
      ASSERT_TRUE(WriteProfileString("Drum Kit", "Default", c.path, ProfilePath()));
      ASSERT_TRUE(WriteProfileString("Drum Kit", "Name", c.name, ProfilePath()));
    }
    // Restart does not clear the record, so it is emptied first and then holds just the messages
    // of this start.
    ClearShownMessageBoxes();
    Restart();
    EXPECT_EQ(ShownTexts(), c.messages);
    // In the last case title and contents part: the name from the profile stays ROCK.KBR while the
    // entries fall back to the standard kit, whose first is "Kick".
    EXPECT_EQ(kitSubWindow()->windowTitle(), c.title);
    EXPECT_EQ(doc().kit.Name(0), c.firstEntry);
    EXPECT_EQ(Rows(kitWindow(), kKitList)[0], Row(doc().kit, 0));
    // This holds even where ROCK.KBR was read at start-up: only a kit loaded through the window
    // counts as coming from disk here.
    EXPECT_FALSE(kitWindow()->kitFromDisk());
  }
}

TEST_F(KitUiFixture, OpeningAProjectRefillsTheKitWindowFromItsKit) {
  Document saved;
  saved.kit = kvtest::NumberedKit("Proj", 60);
  saved.SetKitName("PROJECT.KBR");
  saved.patternCount = 1;
  const std::string project = dir_.File("song.kvp");
  ASSERT_TRUE(WriteProjectFile(project, saved));
  // A row other than the first is selected so that the return to entry 0 after opening the project
  // can be seen.
  SelectRow(kitWindow(), 5);

  PushFileDialogAnswer(QString::fromStdString(project));
  frame().DispatchCommand(cmd::FileOpen);
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - PROJECT.KBR");
  // The kit counts up from key 60, so row 5 shows 60 + 5 = 65, and the edit fields show entry 0
  // with key 60.
  EXPECT_EQ(Rows(kitWindow(), kKitList)[5], "\tProj5\t65");
  EXPECT_EQ(kitWindow()->currentKitEntry(), 0);
  EXPECT_EQ(ControlText(kitWindow(), kKitNameEdit), "Proj0");
  EXPECT_EQ(ControlText(kitWindow(), kKitKeyEdit), "60");
}

}  // namespace
}  // namespace kv
