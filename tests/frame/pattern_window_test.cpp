/*
 * Drives pattern windows with simulated mouse clicks and menu commands, then checks the stored
 * loudness, the modified flag, the painted cell colour and the caption. The fixture supplies a
 * frame whose pattern 0 already has a window; more windows come from cmd::NewPattern. Code counts
 * patterns from 0, while captions and the control bar count from 1.
 */
#include <QMdiSubWindow>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

using kvtest::FrameFixture;

TEST_F(FrameFixture, AClickFillsACellWithTheCheckedLoudnessAndASecondClickClearsIt) {
  PatternWindow* w = patternWindow(0);
  ClickCell(w, 3, 5);
  EXPECT_EQ(doc().store.Get(0, 3, 5), 127);
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(CellPixel(w, 3, 5), QColor(255, 0, 0));

  SetChecked(frame().controlBar(), 160, true);  // loudness 60 does not matter for clearing
  ClickCell(w, 3, 5);
  EXPECT_EQ(doc().store.Get(0, 3, 5), 0);
  EXPECT_EQ(CellPixel(w, 3, 5), QColor(192, 192, 192));

  // This cell was empty, so the click writes the loudness checked above, 60, and it is painted
  // paler than the full red of 127.
  ClickCell(w, 4, 6);
  EXPECT_EQ(doc().store.Get(0, 4, 6), 60);
  EXPECT_EQ(doc().loudness, 60);
  EXPECT_EQ(CellPixel(w, 4, 6), QColor(255, 191, 190));
}

TEST_F(FrameFixture, TheFirstClickIntoAnInactivePatternWindowOnlyActivatesIt) {
  frame().DispatchCommand(cmd::NewPattern);
  PatternWindow* first = patternWindow(0);
  PatternWindow* second = patternWindow(1);
  ASSERT_NE(second, nullptr);
  // Window 0 is made active so that the next click lands in an inactive window.
  frame().mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
  ClickCell(second, 0, 0);
  EXPECT_EQ(doc().store.Get(1, 0, 0), 0);
  ClickCell(second, 0, 0);
  EXPECT_EQ(doc().store.Get(1, 0, 0), 127);
  EXPECT_EQ(doc().currentPattern.load(), 1);
}

TEST_F(FrameFixture, ActivatingAPatternWindowMakesItCurrentAndShowsItsNumber) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(patternWindow(0)->parentWidget()));
  EXPECT_EQ(doc().currentPattern.load(), 0);
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "1");
}

TEST_F(FrameFixture, TheTitleDialogSetsTheCaption) {
  // Eleven new patterns join pattern 0, so the last one has index 11 and the caption number 12.
  for (int i = 0; i < 11; ++i) frame().DispatchCommand(cmd::NewPattern);
  PatternWindow* w = patternWindow(11);
  ASSERT_NE(w, nullptr);
  // The action has to be queued before OnCommand opens the dialog that it will operate.
  PushDialogAction([](TemplateDialog& d) {
    EXPECT_EQ(d.ItemText(101), "Untitled");
    d.SetItemText(101, "Groove");
    d.Command(2);  // Esc does nothing
    d.Command(1);
  });
  w->OnCommand(cmd::Title);
  EXPECT_EQ(doc().Title(11), "Groove");
  EXPECT_EQ(w->windowTitle(), "Pattern #12  - Groove");
  // Painting must leave the caption as it is, hence the repeated repaint before the second
  // comparison.
  w->repaint();
  w->repaint();
  EXPECT_EQ(w->windowTitle(), "Pattern #12  - Groove");
  EXPECT_TRUE(doc().modified);
}

TEST_F(FrameFixture, StepSixtyThreeIsSetAndClearedAtSixteenByFour) {
  // 16 divisions times 4 beats give 64 steps, which makes 63 the last column.
  doc().divisionsPerBeat = 16;
  doc().beatsPerMeasure = 4;
  PatternWindow* w = patternWindow(0);
  w->parentWidget()->resize(1400, 700);
  // Lets the event loop deliver the resize before the cell position is worked out.
  QTest::qWait(10);
  ClickCell(w, 24, 63);
  EXPECT_EQ(doc().store.Get(0, 24, 63), 127);
  EXPECT_EQ(CellPixel(w, 24, 63), QColor(255, 0, 0));
  ClickCell(w, 24, 63);
  EXPECT_EQ(doc().store.Get(0, 24, 63), 0);
}

TEST_F(FrameFixture, ClicksOutsideTheGridChangeNothing) {
  PatternWindow* w = patternWindow(0);
  const GridLayout g = w->ComputeLayout();
  // Both points lie 5 pixels below the grid's top edge, so it is their column that puts them
  // outside: 3 pixels left of it, then 2 past its right edge.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(g.gridLeft - 3, g.gridTop + 5));
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(g.gridLeft + g.GridWidth() + 2, g.gridTop + 5));
  EXPECT_FALSE(doc().store.PatternHasHits(0));
  EXPECT_FALSE(doc().modified);
}

}  // namespace
}  // namespace kv
