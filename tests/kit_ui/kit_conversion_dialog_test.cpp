// The "CONVERT" dialog, opened from the kit window and driven as a user would: a destination kit,
// the "To:" choices, conversion files, OK and Cancel.
#include <filesystem>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>

#include "document/commands.h"
#include "kit/kit_conversion_dialog.h"
#include "kit/kit_file.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "tests/kit_ui/kit_ui_fixture.h"

namespace kv {
namespace {

// Oldest first, and gathered until the list is cleared, so a comparison with the whole list also
// fails on an unexpected extra box.
std::vector<QString> ShownTexts() {
  std::vector<QString> texts;
  for (const auto& box : ShownMessageBoxes()) texts.push_back(box.text);
  return texts;
}

// An item that is missing or is not a combo box gives an empty list too, just as an empty box
// does.
QStringList ComboItems(const TemplateDialog& d) {
  QStringList items;
  if (auto* combo = qobject_cast<QComboBox*>(d.Item(kConversionToList)))
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Names and keys of all 26 entries (the bytes after a name's terminator are not part of it).
void ExpectKit(const DrumKit& actual, const DrumKit& expected) {
  // The index is printed on failure, since one wrong entry among 26 is hard to find otherwise.
  for (int i = 0; i < kKitEntries; ++i) {
    EXPECT_EQ(actual.Name(i), expected.Name(i)) << i;
    EXPECT_EQ(actual.Key(i), expected.Key(i)) << i;
  }
}

// Picks list row `from`, then destination `to` in the "To:" box, as clicks would.
void MapLine(TemplateDialog& d, int from, int to) {
  auto* list = qobject_cast<QListWidget*>(d.Item(kConversionList));
  auto* combo = qobject_cast<QComboBox*>(d.Item(kConversionToList));
  // A failed ASSERT leaves only this helper, and the calling script runs on.
  ASSERT_TRUE(list && combo);
  list->setCurrentRow(from);
  combo->setCurrentIndex(to);
  // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so the
  // signal is sent by hand.
  emit combo->activated(to);
}

// Gives each test a destination kit on disk and patterns whose cells tell which line or pattern
// they came from, so that a moved or lost line shows up in the values.
class ConversionFixture : public kvtest::KitUiFixture {
 protected:
  void SetUp() override {
    // Has to come first, as the lines below already use the document, the frame and the test
    // folder.
    KitUiFixture::SetUp();
    destination = kvtest::NumberedKit("Dst", 60);
    destinationPath = dir_.File("DEST.KBR");
    kvtest::WriteKit(destinationPath, destination);
    // Three patterns in use, every line of each holding its own loudness at two steps; the slot
    // after them holds hits too, which no conversion may touch.
    frame().DispatchCommand(cmd::NewPattern);
    frame().DispatchCommand(cmd::NewPattern);
    // Runs to 4 although three patterns are in use: index 3 is the slot that conversions have to
    // leave alone.
    for (int p = 0; p < 4; ++p)
      for (int line = 0; line < kLines; ++line) {
        doc().store.Set(p, line, 1, static_cast<std::uint8_t>(line + 1));
        // Step 63 holds 100 plus the pattern index, which shows up hits that end in the wrong
        // pattern.
        doc().store.Set(p, line, 63, static_cast<std::uint8_t>(100 + p));
      }
    doc().store.Set(1, 9, 20, 77);
    // Cleared after the setup, so that a flag found set later was set by the conversion.
    doc().modified = false;
    kitBefore = doc().kit.Encode();
  }

  // Opens the dialog from the kit window's "Convert D/K" button and runs `script` in it.
  void RunDialog(DialogAction script) {
    // The script has to be queued before the button is pressed, because the dialog runs inside
    // SendCommand and returns only when it is closed.
    PushDialogAction(std::move(script));
    SendCommand(kitWindow(), kKitConvertButton);
    // A script still waiting means that the dialog never opened; without this check all
    // expectations inside it would be skipped unnoticed.
    EXPECT_FALSE(HasDialogActions());
  }

  // A flat copy of one pattern, line after line, with the cell for a step at line * kMaxSteps +
  // step. Being a copy, it can be kept from before a conversion and compared afterwards.
  std::array<std::uint8_t, kPatternBytes> Pattern(int p) {
    std::array<std::uint8_t, kPatternBytes> bytes{};
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) bytes[line * kMaxSteps + step] = doc().store.Get(p, line, step);
    return bytes;
  }

  // The same kit that SetUp writes to destinationPath, so tests can compare the document's kit
  // with it without reading the file.
  DrumKit destination;
  std::string destinationPath;
  // The document's encoded kit from before the dialog opens; tests that must not change the kit
  // compare against it.
  std::array<std::uint8_t, kKitBytes> kitBefore{};
};

TEST_F(ConversionFixture, OkBeforeAnyDestinationShowsMessage29AndCancelChangesNothing) {
  const auto p0 = Pattern(0);
  RunDialog([this](TemplateDialog& d) {
    EXPECT_EQ(d.objectName(), "CONVERT");
    EXPECT_EQ(d.windowTitle(), "Drum Kit Conversion");
    const QStringList rows = Rows(&d, kConversionList);
    // The list shows the 25 lines only, not the kit's 26th entry.
    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows[0], "\tKick\t36\t<None>\t0");
    EXPECT_EQ(rows[24], QString::fromStdString("\t" + doc().kit.Name(24) + "\t" + std::to_string(doc().kit.Key(24)) +
                                               "\t<None>\t0"));
    // The dialog opens with row 0 chosen, so the field is filled before anything is clicked.
    EXPECT_EQ(d.ItemText(kConversionFromField), "Kick");
    EXPECT_TRUE(ComboItems(d).isEmpty());
    EXPECT_EQ(d.ItemText(kConversionDescriptionEdit), "");
    // Items 1 and 2 are OK and Cancel, the numbers that the scripts pass to Command.
    for (int id : {kConversionNewButton, kConversionLoadButton, kConversionSaveAsButton, 1, 2})
      EXPECT_NE(d.Item(id), nullptr) << id;
    EXPECT_EQ(d.ItemText(kConversionNewButton), "New");
    EXPECT_EQ(d.ItemText(kConversionSaveAsButton), "Save As");

    auto* list = qobject_cast<QListWidget*>(d.Item(kConversionList));
    list->setCurrentRow(2);
    EXPECT_EQ(d.ItemText(kConversionFromField), "Snare");

    d.Command(1);
    // OK without a destination only shows the message; the dialog stays open, so the user can
    // still choose a kit.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"No conversion Drum Kit has been assigned."});
    // The script has to close the dialog itself, as the refused OK did not.
    d.Command(2);
  });
  EXPECT_EQ(Pattern(0), p0);
  EXPECT_EQ(doc().kit.Encode(), kitBefore);
  EXPECT_FALSE(doc().modified);
}

TEST_F(ConversionFixture, TheFromFieldShowsTheRowJustClicked) {
  RunDialog([this](TemplateDialog& d) {
    auto* list = qobject_cast<QListWidget*>(d.Item(kConversionList));
    ASSERT_NE(list, nullptr);
    // The mouse moves the current row before the selection; the field must follow the click itself.
    for (const int row : {2, 9, 0}) {
      // The row has to be scrolled into view first, or the centre of its rectangle could lie
      // outside the viewport and the click would miss it.
      list->scrollToItem(list->item(row));
      // The click goes to the viewport, because that is the widget of a list view that receives
      // mouse events.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
      EXPECT_EQ(d.ItemText(kConversionFromField), QString::fromStdString(doc().kit.Name(row))) << row;
    }
    // The keys move the selection first.
    QTest::keyClick(list, Qt::Key_Down);
    // The last click was on row 0, so one press of the Down key leads to row 1.
    EXPECT_EQ(d.ItemText(kConversionFromField), QString::fromStdString(doc().kit.Name(1)));
    d.Command(2);
  });
}

TEST_F(ConversionFixture, OkPressedThroughItsActionReturnsBeforeTheMessageItShows) {
  RunDialog([](TemplateDialog& d) {
    QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(d.Item(1));
    ASSERT_TRUE(ok && ok->actionInterface());
    // A screen reader's press must not wait for the message box that the click opens.
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Nothing may be shown yet: the press has returned and the click is still waiting in the event
    // loop.
    EXPECT_TRUE(ShownTexts().empty());
    // Lets the waiting click run, and only now does the message appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"No conversion Drum Kit has been assigned."});
    EXPECT_TRUE(d.isVisible());
    d.Command(2);
  });
}

TEST_F(ConversionFixture, NewThenOkKeepsThePatternsAndTakesTheDestinationKit) {
  std::vector<std::array<std::uint8_t, kPatternBytes>> before;
  // All four slots are kept, the unused one too, since a conversion with no line moved must leave
  // every cell as it was.
  for (int p = 0; p < 4; ++p) before.push_back(Pattern(p));
  ArrangePatternWindowsSideBySide();
  std::vector<std::unique_ptr<kvtest::PaintRecorder>> recorders;
  // One recorder per window, in the order of OpenPatternWindows; the loop at the end pairs them by
  // index.
  for (PatternWindow* w : OpenPatternWindows()) recorders.push_back(std::make_unique<kvtest::PaintRecorder>(w));

  RunDialog([this](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(destinationPath));
    d.Command(kConversionNewButton);
    const FileDialogOptions& shown = ShownFileDialogs().back();
    EXPECT_EQ(shown.title, "Load a destination Drum Kit ");
    EXPECT_EQ(shown.filterDescription, "Drum Kit file (*.kbr)");
    EXPECT_EQ(shown.filterPattern, "*.kbr");
    EXPECT_EQ(shown.defaultExtension, "kbr");
    EXPECT_TRUE(shown.fileMustExist);
    const QStringList rows = Rows(&d, kConversionList);
    ASSERT_EQ(rows.size(), 25);
    // From left to right the name and key of the current kit, then the name and key of the
    // destination. Before any choice each line goes to the line of the same number.
    EXPECT_EQ(rows[0], "\tKick\t36\tDst0\t60");
    EXPECT_EQ(rows[13], QString::fromStdString("\t" + doc().kit.Name(13) + "\t" + std::to_string(doc().kit.Key(13)) +
                                               "\tDst13\t73"));
    const QStringList combo = ComboItems(d);
    ASSERT_EQ(combo.size(), 25);
    EXPECT_EQ(combo[0], "Dst0");
    EXPECT_EQ(combo[24], "Dst24");
    d.Command(1);
  });

  // The loop includes slot 3, so neither the patterns in use nor the one after them may change.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Pattern(p), before[p]) << p;
  ExpectKit(doc().kit, destination);
  EXPECT_EQ(doc().KitName(), "DEST.KBR");
  EXPECT_EQ(doc().LineForKey(60), 0);
  EXPECT_EQ(doc().LineForKey(84), 24);
  EXPECT_EQ(doc().LineForKey(36), kNoLine);
  // The kit is part of the document, so taking a new one counts as a change even though no hit
  // moved.
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - DEST.KBR");
  // The kit window has to follow the document at once, in its title, its list and its name field.
  EXPECT_EQ(Rows(kitWindow(), kKitList)[4], "\tDst4\t64");
  EXPECT_EQ(ControlText(kitWindow(), kKitNameEdit), "Dst0");
  Settle();
  const auto windows = OpenPatternWindows();
  // A line's name and key may differ after a change of kit, so each window must have been
  // repainted over its whole area and not just in part.
  for (std::size_t i = 0; i < windows.size(); ++i)
    EXPECT_TRUE(recorders[i]->painted().contains(windows[i]->rect())) << "window " << i << " not repainted whole";
}

TEST_F(ConversionFixture, TwoLinesMappedToOneLeaveTheHigherOneThereAndTheirOwnLinesEmpty) {
  const auto slot3 = Pattern(3);
  std::vector<std::array<std::uint8_t, kPatternBytes>> before;
  for (int p = 0; p < 3; ++p) before.push_back(Pattern(p));
  RunDialog([this](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(destinationPath));
    d.Command(kConversionNewButton);
    MapLine(d, 2, 7);
    MapLine(d, 9, 7);
    const QStringList rows = Rows(&d, kConversionList);
    EXPECT_EQ(rows[2], "\tSnare\t38\tDst7\t67");
    EXPECT_TRUE(rows[9].endsWith("\tDst7\t67"));
    EXPECT_TRUE(rows[7].endsWith("\tDst7\t67"));
    // The field names the row picked last, which is row 9.
    EXPECT_EQ(d.ItemText(kConversionFromField), QString::fromStdString(doc().kit.Name(9)));
    d.Command(1);
  });

  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const auto now = Pattern(p);
    for (int line = 0; line < kLines; ++line) {
      const int source = line == 7 ? 9 : line;
      const bool empty = line == 2 || line == 9;
      for (int step = 0; step < kMaxSteps; ++step) {
        // The expected value comes from the copy taken before, as the source line in the document
        // may itself have been overwritten.
        const std::uint8_t expected = empty ? 0 : before[p][source * kMaxSteps + step];
        ASSERT_EQ(now[line * kMaxSteps + step], expected) << "line " << line << " step " << step;
      }
    }
  }
  EXPECT_EQ(doc().store.Get(1, 7, 20), 77);  // the former line 9's extra hit
  EXPECT_EQ(Pattern(3), slot3);              // beyond the patterns in use
}

TEST_F(ConversionFixture, ASavedConversionComesBackWithItsDescriptionMapAndKit) {
  const std::string cnv = dir_.File("rock2jazz.cnv");
  const QString longDescription = "A description of forty characters long!!";
  ASSERT_EQ(longDescription.size(), 40);
  RunDialog([&](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(destinationPath));
    d.Command(kConversionNewButton);
    MapLine(d, 0, 5);
    MapLine(d, 24, 1);
    auto* edit = qobject_cast<QLineEdit*>(d.Item(kConversionDescriptionEdit));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Forty characters are typed, but the file and the field are both expected to hold only the
    // first 28.
    QTest::keyClicks(edit, longDescription);
    PushFileDialogAnswer(QString::fromStdString(cnv));
    d.Command(kConversionSaveAsButton);
    const FileDialogOptions& shown = ShownFileDialogs().back();
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.title, "Save As File");
    EXPECT_EQ(shown.filterDescription, "Drum Kit Conversion file (*.cnv)");
    EXPECT_EQ(shown.defaultExtension, "cnv");
    EXPECT_TRUE(shown.overwritePrompt);
    // Cancel comes after the save, so the conversion file is already on disk while the document
    // keeps its old kit.
    d.Command(2);
  });
  const auto bytes = ReadFileBytes(cnv, 1000);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 410u);
  // Building the string from a char pointer stops at the first zero byte, so this also checks that
  // the description is terminated after 28 characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data())), longDescription.left(28).toStdString());
  EXPECT_EQ((*bytes)[30], 5);   // line 0 goes to line 5
  EXPECT_EQ((*bytes)[78], 1);   // line 24 goes to line 1
  EXPECT_EQ((*bytes)[80], 25);  // the 26th entry is kept as it was
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*bytes)[394])), "DEST.KBR");
  EXPECT_EQ(doc().kit.Encode(), kitBefore);

  // Another destination in the meantime, then the saved conversion again.
  const std::string otherPath = dir_.File("OTHER.KBR");
  kvtest::WriteKit(otherPath, kvtest::NumberedKit("Oth", 40));
  const auto before = Pattern(0);
  RunDialog([&](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(otherPath));
    d.Command(kConversionNewButton);
    // The other kit has to be in place first, or the rows checked after loading could be left over
    // from the earlier dialog.
    ASSERT_EQ(Rows(&d, kConversionList)[0], "\tKick\t36\tOth0\t40");
    PushFileDialogAnswer(QString::fromStdString(cnv));
    d.Command(kConversionLoadButton);
    const FileDialogOptions& shown = ShownFileDialogs().back();
    EXPECT_FALSE(shown.save);
    EXPECT_EQ(shown.title, "Load a Conversion file");
    EXPECT_EQ(shown.filterDescription, "D/Kit Conv.file (*.cnv)");
    EXPECT_EQ(shown.filterPattern, "*.cnv");
    const QStringList rows = Rows(&d, kConversionList);
    EXPECT_EQ(rows[0], "\tKick\t36\tDst5\t65");
    // The row starts with a tab, so field 0 is empty and field 3 is where the destination's name
    // and key begin.
    EXPECT_EQ(rows[24].section('\t', 3), "Dst1\t61");
    EXPECT_EQ(rows[12].section('\t', 3), "Dst12\t72");
    EXPECT_EQ(ComboItems(d)[3], "Dst3");
    EXPECT_EQ(d.ItemText(kConversionDescriptionEdit), longDescription.left(28));
    d.Command(1);
  });
  EXPECT_EQ(doc().KitName(), "DEST.KBR");
  ExpectKit(doc().kit, destination);
  const auto after = Pattern(0);
  // Line 0 and line 5 both go to line 5, lines 1 and 24 to line 1: the higher line decides each.
  for (int step = 0; step < kMaxSteps; ++step) {
    EXPECT_EQ(after[5 * kMaxSteps + step], before[5 * kMaxSteps + step]) << step;
    EXPECT_EQ(after[1 * kMaxSteps + step], before[24 * kMaxSteps + step]) << step;
    EXPECT_EQ(after[0 * kMaxSteps + step], 0) << step;   // nobody maps to line 0
    EXPECT_EQ(after[24 * kMaxSteps + step], 0) << step;  // nor to line 24
  }
}

TEST_F(ConversionFixture, FilesThatCannotBeReadOrWrittenShowMessage1AndChangeNothing) {
  const auto p0 = Pattern(0);
  RunDialog([this](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(dir_.File("missing.kbr")));
    d.Command(kConversionNewButton);
    PushFileDialogAnswer(QString::fromStdString(dir_.File("missing.cnv")));
    d.Command(kConversionLoadButton);
    // The folders in this path are never created, so the save has nowhere to write.
    PushFileDialogAnswer(QString::fromStdString(dir_.File("no/such/folder/x.cnv")));
    d.Command(kConversionSaveAsButton);
    PushFileDialogAnswer(std::nullopt);  // a cancelled dialog says nothing
    d.Command(kConversionNewButton);
    // Three equal messages, one for each file that failed; a fourth would mean that the cancelled
    // dialog had complained too.
    EXPECT_EQ(ShownTexts(), std::vector<QString>(3, "FILE NOT FOUND!"));
    EXPECT_EQ(Rows(&d, kConversionList)[0], "\tKick\t36\t<None>\t0");
    ClearShownMessageBoxes();
    d.Command(1);  // still nothing assigned
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"No conversion Drum Kit has been assigned."});
    d.Command(2);
  });
  EXPECT_EQ(Pattern(0), p0);
  EXPECT_EQ(doc().kit.Encode(), kitBefore);
}

TEST_F(ConversionFixture, CancelAfterChoosingEverythingLeavesTheDocumentAsItWas) {
  const auto p1 = Pattern(1);
  RunDialog([this](TemplateDialog& d) {
    PushFileDialogAnswer(QString::fromStdString(destinationPath));
    d.Command(kConversionNewButton);
    MapLine(d, 9, 0);
    d.Command(2);
  });
  EXPECT_EQ(Pattern(1), p1);
  EXPECT_EQ(doc().kit.Encode(), kitBefore);
  EXPECT_EQ(doc().KitName(), "standard");
  EXPECT_FALSE(doc().modified);
  // The cancelled dialog had already loaded DEST.KBR, but its name may not show up in the kit
  // window.
  EXPECT_EQ(kitSubWindow()->windowTitle(), "Drum Kit - standard");

  // The next opening starts over: nothing assigned, every line in its place.
  RunDialog([this](TemplateDialog& d) {
    EXPECT_EQ(Rows(&d, kConversionList)[9].section('\t', 3), "<None>\t0");
    d.Command(1);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{"No conversion Drum Kit has been assigned."});
    d.Command(2);
  });
  EXPECT_EQ(kitWindow()->conversion().map[9], 9);
}

}  // namespace
}  // namespace kv
