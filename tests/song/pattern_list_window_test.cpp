/*
 * Drives the pattern list tool window as a user would, with frame commands, row selections and
 * button clicks, and checks the result in the list's texts, the document and the MDI windows. A
 * pattern and its window are separate here: closing windows lowers the count in use but leaves the
 * patterns listed, and Retrieve brings a window back for the selected row. Rows and pattern
 * indexes start at 0, while captions, row texts and the control bar show the number plus one.
 * Tests that write to the document directly send Refill before they read the list.
 */
#include <QMdiSubWindow>
#include <QTest>

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "document/commands.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/message_box.h"
#include "platform/system_resources.h"
#include "song/tool_window.h"
#include "tests/song/tool_window_fixture.h"

namespace kv {
namespace {

class PatternListTest : public kvtest::ToolWindowFixture {
 protected:
  // The forced resource value is set through a free function, not held in the fixture, so it must
  // be dropped here or the next test would run with 39 or 40.
  void TearDown() override {
    SetFreeSystemResourcesForTesting(std::nullopt);
    ToolWindowFixture::TearDown();
  }
  // "Patterns in use:", "Total Patterns in file:", "Free Patterns:".
  QStringList Counts() {
    // Read from the controls, so a stale display fails even when the document is right. Free is
    // what is left after the total, not after those in use: three patterns with no window open
    // give "0", "3", "97".
    return {ControlText(patternList(), kPatListInUse), ControlText(patternList(), kPatListTotal),
            ControlText(patternList(), kPatListFree)};
  }
  void DoubleClickRow(int row) {
    QListWidget* list = patternList()->list();
    const QRect r = list->visualItemRect(list->item(row));
    // Both events go to the viewport because visualItemRect gives viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }
};

TEST_F(PatternListTest, TheCountsFollowNewPatternCloseAllDeleteAndRetrieve) {
  EXPECT_EQ(Counts(), (QStringList{"1", "1", "99"}));
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  doc().SetTitle(1, "Verse");
  // SetTitle changes the document without a frame command, so the list is told to read the titles
  // again.
  frame().SendToToolWindow(patternList(), cmd::Refill);
  EXPECT_EQ(Counts(), (QStringList{"3", "3", "97"}));
  EXPECT_EQ(Rows(patternList()->list()), (QStringList{"\t 1.\tUntitled", "\t 2.\tVerse", "\t 3.\tUntitled"}));
  EXPECT_EQ(SelectedRow(patternList()->list()), 2) << "the current pattern's row";

  frame().DispatchCommand(cmd::CloseAllPatterns);
  EXPECT_EQ(Counts(), (QStringList{"0", "3", "97"}));

  Restore(patternList());
  SelectRow(patternList()->list(), 1);
  Click(patternList(), kPatListRetrieve);
  ASSERT_NE(patternWindow(1), nullptr);
  EXPECT_EQ(patternWindow(1)->Caption(), "Pattern #2  - Verse");
  EXPECT_EQ(doc().currentPattern.load(), 1);
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "2");
  EXPECT_EQ(Counts(), (QStringList{"1", "3", "97"}));

  // Delete Pattern removes the current one (pattern 2, "Verse").
  PushMessageBoxAnswer(IDYES);
  frame().DispatchCommand(cmd::DeletePattern);
  // The deleted pattern had the only open window, so none is in use. The old third pattern moves
  // up and is now numbered 2.
  EXPECT_EQ(Counts(), (QStringList{"0", "2", "98"}));
  EXPECT_EQ(Rows(patternList()->list()), (QStringList{"\t 1.\tUntitled", "\t 2.\tUntitled"}));
}

TEST_F(PatternListTest, RetrieveRestoresAMinimizedWindowAndOnlyActivatesAnOpenOne) {
  frame().DispatchCommand(cmd::NewPattern);
  // The pattern window is the content; its parent is the MDI subwindow, which carries the
  // minimized and active state.
  auto* first = qobject_cast<QMdiSubWindow*>(patternWindow(0)->parentWidget());
  auto* second = qobject_cast<QMdiSubWindow*>(patternWindow(1)->parentWidget());
  first->showMinimized();
  Restore(patternList());
  const int windows = doc().openPatternWindows;

  SelectRow(patternList()->list(), 0);
  Click(patternList(), kPatListRetrieve);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(frame().mdiClient()->activeSubWindow(), first);

  Restore(patternList());
  SelectRow(patternList()->list(), 1);
  Click(patternList(), kPatListRetrieve);
  EXPECT_EQ(frame().mdiClient()->activeSubWindow(), second);
  EXPECT_EQ(doc().openPatternWindows, windows) << "no second window for a pattern";
  EXPECT_EQ(patternWindow(1)->parentWidget(), second);
}

TEST_F(PatternListTest, ADoubleClickOnARowRetrievesThatPattern) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::CloseAllPatterns);
  Restore(patternList());
  DoubleClickRow(1);
  ASSERT_NE(patternWindow(1), nullptr);
  EXPECT_EQ(patternWindow(0), nullptr);
  EXPECT_EQ(patternWindow(2), nullptr);
  EXPECT_EQ(doc().currentPattern.load(), 1);
  EXPECT_EQ(doc().openPatternWindows, 1);
}

TEST_F(PatternListTest, LowSystemResourcesRefuseANewWindowWithMessage22) {
  frame().DispatchCommand(cmd::NewPattern);
  // With all windows closed, a window found later can only come from the Retrieve click.
  frame().DispatchCommand(cmd::CloseAllPatterns);
  Restore(patternList());
  SetFreeSystemResourcesForTesting(39);
  ClearShownMessageBoxes();
  SelectRow(patternList()->list(), 0);
  Click(patternList(), kPatListRetrieve);
  EXPECT_EQ(patternWindow(0), nullptr);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text,
            "Too many Patterns in use. Please close one or more or free some system resource.");
  // The limit lies between 39 and 40. The row is still selected, so the same click now succeeds
  // without choosing it again.
  SetFreeSystemResourcesForTesting(40);
  Click(patternList(), kPatListRetrieve);
  EXPECT_NE(patternWindow(0), nullptr);
}

TEST_F(PatternListTest, RetrieveWithoutARowDoesNothing) {
  frame().DispatchCommand(cmd::CloseAllPatterns);
  Restore(patternList());
  SelectRow(patternList()->list(), -1);
  Click(patternList(), kPatListRetrieve);
  EXPECT_EQ(doc().openPatternWindows, 0);
  // Set directly to reach an empty list, where there is no row to select at all, unlike the
  // cleared selection above.
  doc().patternCount = 0;
  frame().SendToToolWindow(patternList(), cmd::Refill);
  EXPECT_EQ(patternList()->list()->count(), 0);
  EXPECT_EQ(Counts(), (QStringList{"0", "0", "100"}));
  Click(patternList(), kPatListRetrieve);
  EXPECT_EQ(doc().openPatternWindows, 0);
}

}  // namespace
}  // namespace kv
