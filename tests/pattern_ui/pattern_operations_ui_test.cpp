// Whole-pattern operations through the frame's commands: new, clone, blank, delete and purge, with
// their questions, dialogs and the windows that follow the patterns.
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/system_resources.h"
#include "platform/window_messages.h"
#include "song/song_edit.h"
#include "song/song_window.h"
#include "tests/pattern_ui/pattern_ui_fixture.h"

namespace kv {
namespace {

using kvtest::PatternUiTest;

// Sends the frame its whole-pattern commands and compares the document, the open windows and,
// where it matters, the song and the painted cells afterwards. Patterns are indexed from 0 in the
// store and in patternWindow, but titles, dialogs and the song number them from 1. Answers to
// message boxes and dialogs are queued before the command that asks for them, since the question
// comes up while the command is running. The last test posts recorded notes instead of a command
// and checks the cells they paint.
const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

TEST_F(PatternUiTest, DeletingAPatternInTheMiddleMovesTheLaterWindowsDownWithTheirPatterns) {
  // The argument is the total wanted, counting the pattern the fixture starts with, not the number
  // to add.
  AddPatterns(4);
  const char* titles[] = {"One", "Two", "Three", "Four"};
  for (int p = 0; p < 4; ++p) {
    doc().SetTitle(p, titles[p]);
    // Pattern p gets its hit on line p, step p + 1, so a window that shows the wrong pattern is
    // told apart by its pixels.
    doc().store.Set(p, p, p + 1, 127);
  }
  // Kept from before the deletion, to prove later that the same window objects moved down and were
  // not replaced by new ones.
  PatternWindow* third = patternWindow(2);
  PatternWindow* fourth = patternWindow(3);
  patternWindow(0)->parentWidget()->close();  // pattern 1 goes on without a window
  QTest::qWait(5);
  // The song plays patterns 4, 2, 3, by number and not by index.
  doc().songVector[0] = 4;
  doc().songVector[1] = 2;
  doc().songVector[2] = 3;
  // Makes pattern 2 current, the one the command will delete.
  Activate(1);
  doc().modified = false;
  // Boxes shown earlier would spoil the count of exactly one below.
  ClearShownMessageBoxes();
  PushMessageBoxAnswer(IDYES);

  frame().DispatchCommand(cmd::DeletePattern);

  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Deleting Pattern <Two>. Are you sure?");
  EXPECT_EQ(ShownMessageBoxes()[0].caption, "Warning");
  EXPECT_EQ(ShownMessageBoxes()[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(ShownMessageBoxes()[0].icon, BoxIcon::Question);
  EXPECT_EQ(doc().patternCount, 3);
  EXPECT_EQ(doc().nextPatternNumber, 4);
  EXPECT_EQ(doc().openPatternWindows, 2);
  EXPECT_EQ(PatternWindowsShown(), 2);
  EXPECT_TRUE(doc().modified);
  // Pattern 1 lost its window before the deletion, and the shift must not give it one.
  EXPECT_EQ(patternWindow(0), nullptr);
  ASSERT_EQ(patternWindow(1), third);
  ASSERT_EQ(patternWindow(2), fourth);
  EXPECT_EQ(patternWindow(3), nullptr);
  EXPECT_EQ(third->windowTitle(), "Pattern #2  - Three");
  // The title is set on the pattern window and on the window that frames it, so both have to
  // follow the new number.
  EXPECT_EQ(third->parentWidget()->windowTitle(), "Pattern #2  - Three");
  EXPECT_EQ(fourth->windowTitle(), "Pattern #3  - Four");
  // The moved windows still show their own hits, now read from the new numbers.
  EXPECT_EQ(CellPixel(third, 2, 3), kRed);
  EXPECT_EQ(CellPixel(fourth, 3, 4), kRed);
  // The slot freed at the end must be reset, or the next new pattern would start with the last
  // one's title and hits.
  EXPECT_EQ(doc().Title(3), "Untitled");
  EXPECT_FALSE(doc().store.PatternHasHits(3));
  // The song follows too, and its window shows the new numbers.
  EXPECT_EQ(SongLength(doc()), 2);
  // Number 2 drops out of 4, 2, 3 and the numbers above it fall by one, which leaves 3, 2.
  EXPECT_EQ(doc().songVector[0], 3);
  EXPECT_EQ(doc().songVector[1], 2);
  auto* song = static_cast<SongWindow*>(frame().songWindow);
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(song->positionList()->count(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(song->positionList()->item(i)->text(), QString::fromStdString(SongPositionRow(doc(), i)));

  // A click into a moved window edits the pattern under its new number.
  Activate(2);
  ClickCell(fourth, 10, 0);
  EXPECT_EQ(doc().store.Get(2, 10, 0), 127);
  // Index 3 was this window's pattern before the move; a window still holding the old index would
  // write here.
  EXPECT_EQ(doc().store.Get(3, 10, 0), 0);
}

TEST_F(PatternUiTest, DeletingTheOnlyPatternLeavesNoneAndNewPatternStartsAgainAtOne) {
  // Without a hit the check that the slot was emptied would prove nothing.
  doc().store.Set(0, 0, 0, 127);
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::DeletePattern);
  EXPECT_EQ(doc().patternCount, 0);
  EXPECT_EQ(doc().openPatternWindows, 0);
  EXPECT_EQ(PatternWindowsShown(), 0);
  // The pattern menu goes away with the last pattern window.
  EXPECT_FALSE(frame().showsPatternMenu());
  EXPECT_FALSE(doc().store.PatternHasHits(0));

  frame().DispatchCommand(cmd::NewPattern);
  QTest::qWait(10);
  ASSERT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(patternWindow(0)->windowTitle(), "Pattern #1  - Untitled");
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(doc().openPatternWindows, 1);
}

TEST_F(PatternUiTest, AnsweringNoToBlankOrDeleteChangesNothing) {
  AddPatterns(2);
  doc().store.Set(1, 4, 4, 60);
  for (const int command : {cmd::BlankPattern, cmd::DeletePattern}) {
    SCOPED_TRACE(command);
    // Activated again on each pass, as both commands act on the current pattern.
    Activate(1);
    doc().modified = false;
    PushMessageBoxAnswer(IDNO);
    frame().DispatchCommand(command);
    EXPECT_EQ(doc().patternCount, 2);
    EXPECT_EQ(doc().store.Get(1, 4, 4), 60);
    EXPECT_NE(patternWindow(1), nullptr);
    // A refused question must not even mark the document as changed.
    EXPECT_FALSE(doc().modified);
  }
}

TEST_F(PatternUiTest, BlankEmptiesTheCurrentPatternUpToTheLastColumnAndRepaintsIt) {
  AddPatterns(2);
  // 16 divisions make the grid 64 steps wide, so step 63 is its last column.
  doc().divisionsPerBeat = 16;
  // The same cell in the other pattern shows that only the current one is emptied.
  doc().store.Set(0, 24, 63, 127);
  doc().store.Set(1, 24, 63, 127);
  doc().store.Set(1, 0, 0, 30);
  PatternWindow* w = Activate(1);
  Enlarge(w);
  ClearShownMessageBoxes();
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::BlankPattern);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Blanking Pattern. Are you sure?");
  EXPECT_EQ(ShownMessageBoxes()[0].caption, "Warning");
  EXPECT_FALSE(doc().store.PatternHasHits(1));
  EXPECT_EQ(doc().store.Get(0, 24, 63), 127);
  EXPECT_EQ(CellPixel(w, 24, 63), kGrey);
  EXPECT_TRUE(doc().modified);
}

TEST_F(PatternUiTest, CloneRefusesNumbersThatNameNoPatternAndKeepsTheDialogOpen) {
  AddPatterns(20);
  doc().store.Set(2, 5, 7, 90);
  doc().store.Set(2, 24, 63, 30);
  Activate(2);
  doc().modified = false;
  PushDialogAction([&](TemplateDialog& d) {
    EXPECT_EQ(d.objectName(), "COPYPATT");
    EXPECT_EQ(d.windowTitle(), "Copy Pattern");
    // The dialog proposes the current pattern, index 2, by its number.
    EXPECT_EQ(d.ItemText(104), "3");
    // With 20 patterns the valid numbers are 1 to 20, so 0 and 21 are the nearest misses. "3x"
    // shows that a valid number followed by other text is refused as well.
    for (const char* refused : {"0", "21", "x", "", "-1", "999", "3x"}) {
      SCOPED_TRACE(refused);
      d.SetItemText(104, refused);
      d.Command(1);
      EXPECT_TRUE(d.isVisible());
      // Index 20 is the slot the clone will take, and a refused number must leave it untouched.
      EXPECT_FALSE(doc().store.PatternHasHits(20));
      EXPECT_EQ(doc().Title(20), "Untitled");
      EXPECT_EQ(doc().patternCount, 20);
    }
    // The same dialog must still accept a valid number after all the refusals.
    d.SetItemText(104, "3");
    d.Command(1);
  });
  frame().DispatchCommand(cmd::ClonePattern);
  QTest::qWait(10);

  EXPECT_EQ(doc().patternCount, 21);
  EXPECT_EQ(doc().nextPatternNumber, 22);
  // Compares all the stored bytes, which include the hit on step 63.
  EXPECT_EQ(PatternBytes(20), PatternBytes(2));
  EXPECT_EQ(doc().Title(20), "Clone of pattern #3");
  ASSERT_NE(patternWindow(20), nullptr);
  EXPECT_EQ(patternWindow(20)->windowTitle(), "Pattern #21  - Clone of pattern #3");
  EXPECT_EQ(doc().currentPattern.load(), 20);
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "21");
  EXPECT_TRUE(doc().modified);
}

TEST_F(PatternUiTest, CloneCancelledRefusedAtOneHundredOrForLackOfResourcesLeavesTheFreeSlotEmpty) {
  struct Case {
    const char* name;
    int patterns;
    int freeResources;
    bool cancel;
    const char* message;  // nullptr: none
  };
  // In this order, so that each case starts from the patterns the one before left.
  const Case cases[] = {
      {"cancel", 3, 100, true, nullptr},
      {"low resources", 3, 39, false,
       "Too many Patterns in use. Please close one or more or free some system resource."},
      {"hundred patterns", 100, 100, false, "Maximum allowed pattern are:100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddPatterns(c.patterns);
    doc().store.Set(0, 1, 1, 127);
    SetFreeSystemResourcesForTesting(c.freeResources);
    Activate(0);
    doc().modified = false;
    ClearShownMessageBoxes();
    // An action that an earlier case never used would otherwise answer this case's dialog.
    ClearDialogActions();
    PushDialogAction([&](TemplateDialog& d) {
      d.SetItemText(104, "1");
      d.Command(c.cancel ? 2 : 1);
    });
    const int windowsBefore = doc().openPatternWindows;
    frame().DispatchCommand(cmd::ClonePattern);
    EXPECT_EQ(doc().patternCount, c.patterns);
    EXPECT_EQ(doc().openPatternWindows, windowsBefore);
    EXPECT_FALSE(doc().modified);
    // A full document has no free slot to inspect, so there the unused action is checked instead:
    // the refusal came before any dialog opened.
    if (c.patterns < kMaxPatterns) {
      EXPECT_FALSE(doc().store.PatternHasHits(c.patterns));
      EXPECT_EQ(doc().Title(c.patterns), "Untitled");
    } else {
      EXPECT_TRUE(HasDialogActions()) << "no dialog at 100 patterns";
    }
    if (c.message) {
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_EQ(ShownMessageBoxes()[0].text, c.message);
    } else {
      EXPECT_TRUE(ShownMessageBoxes().empty());
    }
    // Takes the forced value back, so that it does not carry over into what runs next.
    SetFreeSystemResourcesForTesting(std::nullopt);
  }
}

TEST_F(PatternUiTest, NewPatternNeedsFortyPercentOfTheSystemResources) {
  struct Case {
    int freeResources;
    bool opens;
  };
  // 39 and 40 sit on either side of the limit, so the limit itself is enough.
  for (const Case c : {Case{39, false}, Case{40, true}}) {
    SCOPED_TRACE(c.freeResources);
    SetFreeSystemResourcesForTesting(c.freeResources);
    ClearShownMessageBoxes();
    // The old count is also the index at which the new pattern's window would appear.
    const int before = doc().patternCount;
    frame().DispatchCommand(cmd::NewPattern);
    EXPECT_EQ(doc().patternCount, before + (c.opens ? 1 : 0));
    EXPECT_EQ(patternWindow(before) != nullptr, c.opens);
    EXPECT_EQ(ShownMessageBoxes().size(), c.opens ? 0u : 1u);
  }
}

TEST_F(PatternUiTest, PurgeSqueezesOutTheEmptyPatternsKeepingOrderAndOpensPatternOne) {
  AddPatterns(5);
  const char* titles[] = {"One", "Two", "Three", "Four", "Five"};
  for (int p = 0; p < 5; ++p) doc().SetTitle(p, titles[p]);
  doc().divisionsPerBeat = 16;
  doc().store.Set(0, 0, 0, 127);
  // A purge that looked for hits only in the earlier columns would drop this pattern as empty.
  doc().store.Set(2, 24, 63, 60);  // its only hit in the last column of 16 x 4
  // The current pattern is one of the empty ones, so the purge has to choose another current
  // pattern.
  Activate(3);
  doc().modified = false;

  frame().DispatchCommand(cmd::Purge);
  QTest::qWait(10);

  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(doc().nextPatternNumber, 3);
  EXPECT_EQ(doc().openPatternWindows, 1);
  EXPECT_EQ(PatternWindowsShown(), 1);
  ASSERT_NE(patternWindow(0), nullptr);
  for (int p = 1; p < kMaxPatterns; ++p) EXPECT_EQ(patternWindow(p), nullptr) << p;
  EXPECT_EQ(doc().Title(0), "One");
  // Indexes 0 and 2 hold hits, so "Three" moves from index 2 to 1 with its title and hits, and
  // index 2 is reset.
  EXPECT_EQ(doc().Title(1), "Three");
  EXPECT_EQ(doc().Title(2), "Untitled");
  EXPECT_EQ(doc().store.Get(1, 24, 63), 60);
  EXPECT_FALSE(doc().store.PatternHasHits(2));
  EXPECT_EQ(patternWindow(0)->windowTitle(), "Pattern #1  - One");
  EXPECT_EQ(doc().currentPattern.load(), 0);
  EXPECT_TRUE(doc().modified);
  // The notice and the hourglass are gone with the purge.
  EXPECT_EQ(frame().findChild<QWidget*>("PURGING"), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PatternUiTest, PurgingADocumentWithoutHitsKeepsOneEmptyPatternForTheWindowItOpens) {
  AddPatterns(3);
  frame().DispatchCommand(cmd::Purge);
  ASSERT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(doc().openPatternWindows, 1);
  // The window that opens is counted in, so what is drawn into it is saved and listed.
  EXPECT_EQ(doc().patternCount, 1);
  EXPECT_EQ(doc().nextPatternNumber, 2);
  EXPECT_EQ(CellPixel(patternWindow(0), 0, 0), kGrey);
  // The new pattern must take index 1. Had the purge left the count at 0, it would land on the
  // window already open.
  frame().DispatchCommand(cmd::NewPattern);
  EXPECT_EQ(PatternWindowsShown(), 2);
  EXPECT_NE(patternWindow(1), nullptr);
}

TEST_F(PatternUiTest, ARecordedNotePaintsItsCellAtOnceInTheColourOfItsVelocity) {
  // 4 by 4 gives 16 steps, so the steps 5 to 8 used here are all on the grid.
  doc().divisionsPerBeat = 4;
  doc().beatsPerMeasure = 4;
  PatternWindow* w = Activate(0);
  doc().playbackOn = true;
  struct Case {
    int step;
    int velocity;
    QColor colour;
  };
  // The colours run from white for a quiet note through paler reds to full red for a loud one.
  for (const Case c : {Case{5, 70, QColor(255, 128, 128)}, Case{6, 100, kRed}, Case{7, 20, QColor(255, 255, 255)},
                       Case{8, 45, QColor(255, 191, 190)}}) {
    PostWindowMessage(&frame(), WMU_RECORD_NOTE, static_cast<quintptr>(c.step), (c.velocity << 16) | 36);
    // The message is posted, not sent, so the event loop has to run before the note is stored and
    // painted.
    QTest::qWait(5);
    EXPECT_EQ(doc().store.Get(0, 0, c.step), c.velocity);
    EXPECT_EQ(CellPixel(w, 0, c.step), c.colour) << c.step;
  }
  doc().playbackOn = false;
}

}  // namespace
}  // namespace kv
