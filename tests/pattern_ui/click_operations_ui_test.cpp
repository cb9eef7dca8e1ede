// Edit operations on parts of the current pattern: the ones that wait for a grid click (Clear beat,
// Clear a line, the auto generator) and Copy or Move a line through "COPYLINE".
#include <functional>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "pattern/auto_generator.h"
#include "pattern/click_prompt_dialog.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "tests/pattern_ui/pattern_ui_fixture.h"

namespace kv {
namespace {

using kvtest::PatternUiTest;

// Drives the edit commands that work on part of pattern 0 through the real frame, its prompts and
// its dialogs. A command dispatched to the frame either arms a pending click, which a later click
// in the grid serves, or opens a dialog at once. Dialog answers are queued before the step that
// opens the dialog, since they run while it is open. Results are read from the document's store,
// and in places from the pixels of the pattern window as well.
const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

// A missing or hidden prompt counts as not showing. Labels are searched at any depth and must
// match exactly, so the trailing space in "Click over the line " matters.
bool PromptShows(QWidget* prompt, const QString& text) {
  if (!prompt || !prompt->isVisible()) return false;
  for (const QLabel* label : prompt->findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

// Every step of every line of pattern 0 holds a hit of 60, so that what a click empties shows.
class ClickOperationsTest : public PatternUiTest {
 protected:
  void SetUp() override {
    PatternUiTest::SetUp();
    window = Activate(0);
    Fill();
  }
  // Each case of a table starts from here.
  void Fill() {
    // Fills all kMaxSteps, not just the columns the grid shows, so that a clear which stops at the
    // visible edge is noticed.
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step) doc().store.Set(0, line, step, 60);
    // Cleared so that a later check of the flag proves that the operation itself set it.
    doc().modified = false;
  }
  // Pattern 0's window as SetUp found it. A test that closes the pattern windows must fetch the
  // window again through Activate.
  PatternWindow* window = nullptr;
};

TEST_F(ClickOperationsTest, ClearBeatAndClearALineWaitForOneGridClickEachBehindTheirPrompts) {
  struct Click {
    int line, step;
  };
  struct Case {
    const char* name;
    std::vector<int> commands;
    std::vector<Click> clicks;
    // Says for each cell whether it must be 0 after the clicks; the cells it rejects must still
    // hold 60.
    std::function<bool(int line, int step)> emptied;
  };
  const Case cases[] = {
      {"clear beat", {cmd::ClearBeat}, {{24, 5}}, [](int, int step) { return step == 5; }},
      {"clear a line", {cmd::ClearLine}, {{7, 2}}, [](int line, int) { return line == 7; }},
      // Both armed: the first click serves Clear beat, the next one Clear a line.
      {"both",
       {cmd::ClearLine, cmd::ClearBeat},
       {{3, 9}, {11, 0}},
       [](int line, int step) { return step == 9 || line == 11; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    for (const int command : c.commands) frame().DispatchCommand(command);
    frame().DispatchCommand(c.commands.front());  // arming again keeps the one prompt
    // With one command armed twice, exactly one prompt widget may exist.
    if (c.commands.size() == 1) {
      EXPECT_EQ(frame().findChildren<QWidget*>(c.commands[0] == cmd::ClearBeat ? "CLEARBEAT" : "CLEARINSTR").size(), 1);
    }
    // A click beside the grid leaves everything armed.
    const GridLayout g = window->ComputeLayout();
    // Two pixels left of the first column and level with the top row: close to a cell, but not on
    // one.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(g.gridLeft - 2, g.gridTop + 4));
    for (const Click& click : c.clicks) {
      // Each prompt must be up exactly as long as its operation waits. In "both" the two flags are
      // set before the first click, and only clearLine is left before the second.
      const bool beatWaits = frame().pendingClick().clearBeat;
      EXPECT_EQ(PromptShows(FindClickPrompt(&frame(), ClickPrompt::ClearBeat), "Click over the column"), beatWaits);
      EXPECT_EQ(PromptShows(FindClickPrompt(&frame(), ClickPrompt::ClearLine), "Click over the line "),
                frame().pendingClick().clearLine);
      ClickCell(window, click.line, click.step);
    }
    EXPECT_FALSE(frame().pendingClick().Any());
    // A served prompt can no longer be found at all, so hiding it would not be enough.
    EXPECT_EQ(FindClickPrompt(&frame(), ClickPrompt::ClearBeat), nullptr);
    EXPECT_EQ(FindClickPrompt(&frame(), ClickPrompt::ClearLine), nullptr);
    EXPECT_TRUE(doc().modified);
    // ASSERT stops at the first wrong cell instead of reporting one failure for every cell of the
    // pattern.
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < kMaxSteps; ++step)
        ASSERT_EQ(doc().store.Get(0, line, step), c.emptied(line, step) ? 0 : 60) << line << "/" << step;
    // The last clicked cell lies in the emptied beat or line, so it must have been repainted as
    // empty.
    const Click last = c.clicks.back();
    EXPECT_EQ(CellPixel(window, last.line, last.step), kGrey);
    // The operation is spent: the next click toggles a hit again.
    ClickCell(window, last.line, last.step);
    EXPECT_EQ(doc().store.Get(0, last.line, last.step), 127);
  }
}

// The prompts belong to the frame, not to a pattern window: New or Close All Patterns while they
// wait leaves them up and armed, and the next grid click serves them in the window opened after.
TEST_F(ClickOperationsTest, PromptsOutliveThePatternWindowsClosedWhileTheyWait) {
  for (const int closing : {cmd::FileNew, cmd::CloseAllPatterns}) {
    SCOPED_TRACE(closing);
    Fill();
    frame().DispatchCommand(cmd::ClearBeat);
    frame().DispatchCommand(cmd::ClearLine);
    frame().DispatchCommand(cmd::AutoGenerator);
    frame().DispatchCommand(closing);
    QApplication::processEvents();
    EXPECT_TRUE(PromptShows(FindClickPrompt(&frame(), ClickPrompt::ClearBeat), "Click over the column"));
    EXPECT_TRUE(PromptShows(FindClickPrompt(&frame(), ClickPrompt::ClearLine), "Click over the line "));
    EXPECT_TRUE(PromptShows(FindClickPrompt(&frame(), ClickPrompt::AutoFill), "Click over the instrument"));

    // One closing command may leave pattern 0 with a window and the other without, so one is
    // opened only if needed. The call takes 1 for the pattern that Activate and patternWindow
    // index as 0.
    if (!patternWindow(0)) frame().OpenPatternWindow(1);
    PatternWindow* reopened = Activate(0);
    ASSERT_NE(reopened, nullptr);
    // Filled again so that the checks below do not depend on what the closing command left in the
    // pattern.
    Fill();
    bool dialogOpened = false;
    PushDialogAction([&](TemplateDialog& d) {
      dialogOpened = d.objectName() == "AUTOFILLEDIT";
      d.Command(2);
    });
    // Each click serves one waiting operation, in the order beat, line, generator, whatever cell
    // it lands on.
    ClickCell(reopened, 3, 9);   // Clear beat
    ClickCell(reopened, 11, 0);  // Clear a line
    ClickCell(reopened, 12, 0);  // the auto generator's dialog
    EXPECT_TRUE(dialogOpened);
    EXPECT_FALSE(frame().pendingClick().Any());
    EXPECT_EQ(doc().store.Get(0, 3, 9), 0);
    EXPECT_EQ(doc().store.Get(0, 3, 10), 60);
    EXPECT_EQ(doc().store.Get(0, 11, 5), 0);
    EXPECT_EQ(doc().store.Get(0, 12, 0), 60);
  }
}

TEST_F(ClickOperationsTest, APromptStandsOffTheGridAndTheControlBarsControls) {
  for (const int command : {cmd::ClearBeat, cmd::ClearLine, cmd::AutoGenerator}) {
    SCOPED_TRACE(command);
    frame().DispatchCommand(command);
    QWidget* prompt = nullptr;
    // Only one prompt is up at a time, because the click at the end of each pass serves it.
    for (const ClickPrompt p : {ClickPrompt::ClearBeat, ClickPrompt::ClearLine, ClickPrompt::AutoFill})
      if (QWidget* shown = FindClickPrompt(&frame(), p)) prompt = shown;
    ASSERT_NE(prompt, nullptr);
    const QRect placed = prompt->frameGeometry();
    const GridLayout g = window->ComputeLayout();
    // The area in screen coordinates, to compare with the prompt's frame. It starts at the
    // window's left edge, so the strip beside the cells must stay uncovered too, and it is one
    // pixel larger for the closing edge.
    const QRect answers(window->mapToGlobal(QPoint(0, g.gridTop)),
                        QSize(g.gridLeft + g.GridWidth() + 1, g.GridHeight() + 1));
    EXPECT_FALSE(placed.intersects(answers)) << "covers the grid";
    EXPECT_FALSE(placed.intersects(frame().ControlBarControlsOnScreen())) << "covers the control bar";
    EXPECT_TRUE(prompt->screen()->availableGeometry().contains(placed));
    // Named for a screen reader by the command that waits, and telling what to do.
    EXPECT_FALSE(prompt->accessibleName().isEmpty());
    EXPECT_TRUE(prompt->accessibleDescription().startsWith("Click over the"));
    // The generator's dialog follows its click: Cancel.
    if (command == cmd::AutoGenerator) PushDialogAction([](TemplateDialog& d) { d.Command(IDCANCEL_COMMAND); });
    // Serves the waiting operation, so that the next command starts with no prompt up.
    ClickCell(window, 0, 0);
  }
}

TEST_F(ClickOperationsTest, CopyKeepsTheSourceLineMoveEmptiesItAndMoveOntoItselfKeepsIt) {
  struct Case {
    int command;
    int from, to;
    const char* caption;
    bool sourceKept;
  };
  // In the third case source and target are the same line, where emptying the source after the
  // copy would lose the hits.
  for (const Case c : {Case{cmd::CopyLine, 4, 9, "Copy a line", true}, Case{cmd::MoveLine, 4, 9, "Move a Line", false},
                       Case{cmd::MoveLine, 4, 4, "Move a Line", true}}) {
    SCOPED_TRACE(c.caption);
    SCOPED_TRACE(c.to);
    doc().store.ClearPattern(0);
    doc().modified = false;
    // Includes the first step and step 63, so the whole stored line has to be carried over.
    for (const int step : {0, 3, 31, 63}) doc().store.Set(0, c.from, step, 127);
    doc().store.Set(0, c.to, 1, 30);  // replaced by the copy, unless it is the source
    Enlarge(window);
    PushDialogAction([&](TemplateDialog& d) {
      EXPECT_EQ(d.objectName(), "COPYLINE");
      EXPECT_EQ(d.windowTitle(), c.caption);
      for (const int id : {1101, 1102}) {
        auto* list = qobject_cast<QComboBox*>(d.Item(id));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), kLines);
        EXPECT_EQ(list->itemText(0), QString::fromStdString(doc().kit.Name(0)));
        EXPECT_EQ(list->itemText(24), QString::fromStdString(doc().kit.Name(24)));
        EXPECT_EQ(list->currentIndex(), 0);
      }
      qobject_cast<QComboBox*>(d.Item(1101))->setCurrentIndex(c.from);
      qobject_cast<QComboBox*>(d.Item(1102))->setCurrentIndex(c.to);
      d.Command(1);
    });
    frame().DispatchCommand(c.command);
    for (const int step : {0, 3, 31, 63}) {
      EXPECT_EQ(doc().store.Get(0, c.to, step), 127) << step;
      EXPECT_EQ(doc().store.Get(0, c.from, step), c.sourceKept ? 127 : 0) << step;
    }
    // The source has no hit on step 1, so a copy that replaces the target leaves 0 there, while
    // one that merged would leave 30. Onto itself the 30 stays.
    EXPECT_EQ(doc().store.Get(0, c.to, 1), c.from == c.to ? 30 : 0);
    for (int line = 0; line < kLines; ++line)
      if (line != c.from && line != c.to) {
        EXPECT_EQ(HitsOnLine(0, line), 0) << line;
      }
    EXPECT_EQ(CellPixel(window, c.to, 31), kRed);
    EXPECT_EQ(CellPixel(window, c.from, 31), c.sourceKept ? kRed : kGrey);
    // Holds for the move onto itself too, although no hit changes.
    EXPECT_TRUE(doc().modified);
  }
}

TEST_F(ClickOperationsTest, TheAutoGeneratorFillsTheClickedLineAtTheChosenFeelAndLoudness) {
  struct Case {
    const char* name;
    const char* feel;
    int radio;
    bool cancel;
    // The feel is a percentage of the 32 steps: 50 gives 16 new hits and 25 gives 8. At 100 it
    // would be 32, but the two existing hits leave room for 30.
    int newHits;  // on a line of 32 steps with 2 hits already
    std::uint8_t loudness;
  };
  const Case cases[] = {
      {"half", "50", 127, false, 16, 127},
      {"quiet", "25", 130, false, 8, 30},
      {"more than is empty", "100", 160, false, 30, 60},
      {"empty feel", "", 127, false, 0, 0},
      {"not a number", "ab", 127, false, 0, 0},
      {"cancel", "50", 127, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc().store.ClearPattern(0);
    doc().modified = false;
    doc().store.Set(0, 6, 0, 90);
    doc().store.Set(0, 6, 17, 90);
    // A hit on another line, which the fill must leave alone.
    doc().store.Set(0, 7, 3, 30);
    SetChecked(frame().controlBar(), 190, true);  // the bar shows 90
    // A fixed seed makes the run repeatable. The checks count the new hits and do not depend on
    // which steps are drawn.
    SharedAutoFillRandom().Seed(1234);
    const auto before = PatternBytes(0);

    // Sent twice on purpose: a second request must reuse the prompt that is up.
    frame().DispatchCommand(cmd::AutoGenerator);
    frame().DispatchCommand(cmd::AutoGenerator);
    EXPECT_EQ(frame().findChildren<QWidget*>("AUTOFILL").size(), 1);
    EXPECT_TRUE(PromptShows(FindClickPrompt(&frame(), ClickPrompt::AutoFill), "Click over the instrument"));
    bool dialogOpened = false;
    PushDialogAction([&](TemplateDialog& d) {
      dialogOpened = true;
      EXPECT_EQ(d.objectName(), "AUTOFILLEDIT");
      EXPECT_EQ(d.windowTitle(), "INSTRUMENT AUTO-GENERATION");
      EXPECT_EQ(d.ItemText(1956), QString::fromStdString(doc().kit.Name(6)));
      // The dialog opens with the loudness that the control bar shows, before the case chooses its
      // own.
      EXPECT_TRUE(IsChecked(&d, 190));
      // The prompt is already gone while the dialog is open.
      EXPECT_EQ(FindClickPrompt(&frame(), ClickPrompt::AutoFill), nullptr);
      d.SetItemText(1957, c.feel);
      SetChecked(&d, c.radio, true);
      d.Command(c.cancel ? 2 : 1);
    });
    // The line decides what is filled; step 20 is just a place to click.
    ClickCell(window, 6, 20);
    EXPECT_TRUE(dialogOpened);
    EXPECT_FALSE(frame().pendingClick().autoFill);
    EXPECT_TRUE(doc().modified);  // Cancel too: the click was served

    const auto after = PatternBytes(0);
    int placed = 0;
    for (int i = 0; i < kPatternBytes; ++i) {
      // The bytes run line by line, kMaxSteps to a line, so the quotient is the line and the
      // remainder the step.
      const int line = i / kMaxSteps, step = i % kMaxSteps;
      if (before[i] != 0 || line != 6 || step >= 32) {
        ASSERT_EQ(after[i], before[i]) << line << "/" << step;  // existing hits and other lines untouched
      } else if (after[i] != 0) {
        EXPECT_EQ(after[i], c.loudness);
        ++placed;
      }
    }
    EXPECT_EQ(placed, c.newHits);
  }
}

}  // namespace
}  // namespace kv
