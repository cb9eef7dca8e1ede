/*
 * Drives a pattern window through Qt's accessibility interfaces and through key events, then
 * checks what a screen reader would be told and what changes in the document. The fixture routes
 * the grid's announcements into one shared event list and starts with the window of pattern 0. Its
 * helpers look the grid and its cells up again from the current window on each call, so a test
 * that points the fixture at another window moves all of them there. Some tests write document
 * fields directly, and the grid has to follow without being told.
 */
#include <QAccessible>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/control_bar.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "engine/loopback_devices.h"
#include "pattern/pattern_grid_accessible.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

// The name is stored as text and not as an interface, so a later change to the cell cannot alter
// what was heard.
struct Heard {
  QAccessible::Event type;
  QString name;
};

// The listener is a plain function with no test object to write to, so the list is a function
// static. It outlives each test, which is why SetUp empties it.
std::vector<Heard>& HeardEvents() {
  static std::vector<Heard> events;
  return events;
}

// What a screen reader would be told: each event with the name of what it is about, read at once.
void Listen(QAccessibleEvent* event) {
  // An event whose object has no interface is still recorded, with an empty name, so the order of
  // events stays true.
  QAccessibleInterface* iface = event->accessibleInterface();
  HeardEvents().push_back({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

class AccessibleGrid : public kvtest::FrameFixture {
 protected:
  // The environment and the profile are written before the base SetUp, so that the frame already
  // finds the loopback output when it starts. Listening begins after it, which keeps start-up
  // events out of the list. If there is no window, the fatal assert makes the test body not run.
  void SetUp() override {
    // The space bar's playback goes to the loopback output, so "it plays" can be seen.
    setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
    WriteProfileString("Midi Settings", "Output", kLoopbackOutputName, ProfilePath());
    FrameFixture::SetUp();
    SetGridAnnouncementListener(&Listen);
    HeardEvents().clear();
    window_ = patternWindow(0);
    ASSERT_NE(window_, nullptr);
    window_->setFocus();
  }
  // Playback does not end within the stop call, so the event loop runs for up to two seconds until
  // the flag drops. The result is ignored because the teardown must go on either way. The listener
  // goes before the frame does, so nothing is recorded while the windows are taken down.
  void TearDown() override {
    if (doc().playbackOn) KVSTOPPLAY();
    (void)QTest::qWaitFor([this] { return !doc().playbackOn; }, 2000);
    SetGridAnnouncementListener(nullptr);
    FrameFixture::TearDown();
  }

  // The grid is expected as the last child of the window's interface. The role check turns any
  // other last child into null, so callers need only one test.
  QAccessibleInterface* Grid() {
    QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window_);
    if (!w || w->childCount() < 1) return nullptr;
    QAccessibleInterface* grid = w->child(w->childCount() - 1);
    return grid && grid->role() == QAccessible::Table ? grid : nullptr;
  }
  // Null means either that there is no grid or that the line or step lies outside it; callers
  // assert before they use the cell.
  QAccessibleInterface* Cell(int line, int step) {
    QAccessibleInterface* grid = Grid();
    return grid && grid->tableInterface() ? grid->tableInterface()->cellAt(line, step) : nullptr;
  }
  // The short wait runs the event loop, so work that the key has posted is done before the test
  // looks.
  void Key(Qt::Key key) {
    QTest::keyClick(window_, key);
    QTest::qWait(2);
  }
  // Searches from the newest event back. An old focus event still counts, so a test that wants a
  // fresh one must clear the list first.
  QString LastFocusName() const {
    for (auto it = HeardEvents().rbegin(); it != HeardEvents().rend(); ++it)
      if (it->type == QAccessible::Focus) return it->name;
    return QString();
  }

  PatternWindow* window_ = nullptr;
};

TEST_F(AccessibleGrid, TheGridIsATableOfTheLinesAndStepsNamedByThePattern) {
  doc().SetTitle(0, "Groove");
  QAccessibleInterface* grid = Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->text(QAccessible::Name), "Pattern #1  - Groove");
  QAccessibleTableInterface* table = grid->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 25);
  EXPECT_EQ(table->columnCount(), 32);
  EXPECT_EQ(grid->childCount(), 25 * 32);
  EXPECT_EQ(table->rowDescription(2), "Snare 38");
  EXPECT_EQ(table->columnDescription(10), "beat 2 division 3");
  // A child by index and the same cell by row and column are one interface, and know their place.
  QAccessibleInterface* cell = grid->child(2 * 32 + 10);
  ASSERT_NE(cell, nullptr);
  // Compares pointers, so an interface made anew for each query would fail here even with the
  // right row and column.
  EXPECT_EQ(cell, table->cellAt(2, 10));
  EXPECT_EQ(grid->indexOfChild(cell), 2 * 32 + 10);
  EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 2);
  EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 10);
  EXPECT_EQ(cell->parent(), grid);
  EXPECT_EQ(table->cellAt(2, 32), nullptr);
  // Reached from a point on the screen, as a reader's mouse review does.
  EXPECT_EQ(grid->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
}

// Line and step count from 0, while the beat and division in the expected name count from 1.
struct CellTextCase {
  int divisions;
  int beats;
  int line;
  int step;
  std::uint8_t loudness;
  const char* name;
};

TEST_F(AccessibleGrid, EachCellTellsPatternLineStepAndLoudness) {
  const CellTextCase cases[] = {
      {8, 4, 0, 0, 0, "Pattern #1, Kick 36, beat 1 division 1, no hit"},
      {8, 4, 2, 10, 127, "Pattern #1, Snare 38, beat 2 division 3, loudness 127"},
      {16, 4, 24, 63, 30, "Pattern #1, Maracas 70, beat 4 division 16, loudness 30"},
      {3, 3, 6, 8, 61, "Pattern #1, Closed HH 42, beat 3 division 3, loudness 61"},
      {12, 3, 15, 12, 1, "Pattern #1, Crash 1 49, beat 2 division 1, loudness 1"},
  };
  // The cases share one document, so earlier hits stay in the store; each case uses a cell of its
  // own. Step 63 with 16 divisions gives 63 / 16 = 3 with 15 left over, hence beat 4 division 16.
  // Step 12 with 12 divisions is the first of beat 2.
  for (const CellTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Division and beat counts come first because they decide which steps exist: step 63 is inside
    // the grid only at 16 x 4.
    doc().divisionsPerBeat = static_cast<std::int16_t>(c.divisions);
    doc().beatsPerMeasure = static_cast<std::int16_t>(c.beats);
    doc().store.Set(0, c.line, c.step, c.loudness);
    QAccessibleInterface* cell = Cell(c.line, c.step);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), c.name);
    EXPECT_EQ(cell->state().checked, c.loudness != 0);
    EXPECT_EQ(cell->text(QAccessible::Value), QString::number(c.loudness));
    EXPECT_EQ(Grid()->tableInterface()->columnCount(), c.divisions * c.beats);
  }
}

TEST_F(AccessibleGrid, ASecondWindowNamesItsOwnPattern) {
  frame().DispatchCommand(cmd::NewPattern);
  // Windows are indexed from 0 and patterns named from 1, so index 1 is "Pattern #2".
  window_ = patternWindow(1);
  ASSERT_NE(window_, nullptr);
  QAccessibleInterface* cell = Cell(0, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), "Pattern #2, Kick 36, beat 1 division 1, no hit");
}

TEST_F(AccessibleGrid, ArrowKeysMoveTheFocusCellByCellAndStopAtTheEdges) {
  // Line and step are where the focus must be after the key. The repeated 1,0 and 0,0 entries are
  // arrows pressed against the left and top edges, which must not wrap.
  struct Step {
    Qt::Key key;
    int line;
    int step;
  };
  // 8 x 4: steps 0 to 31. The first arrow only puts the focus on the first cell.
  const Step walk[] = {
      {Qt::Key_Right, 0, 0}, {Qt::Key_Right, 0, 1}, {Qt::Key_Down, 1, 1}, {Qt::Key_Left, 1, 0},
      {Qt::Key_Left, 1, 0},  {Qt::Key_Up, 0, 0},    {Qt::Key_Up, 0, 0},
  };
  EXPECT_FALSE(window_->focusCell());
  for (const Step& s : walk) {
    // QTest::toString hands back a string the caller must free.
    const std::unique_ptr<char[]> keyName(QTest::toString(s.key));
    SCOPED_TRACE(keyName.get());
    Key(s.key);
    ASSERT_TRUE(window_->focusCell());
    EXPECT_EQ(window_->focusCell()->line, s.line);
    EXPECT_EQ(window_->focusCell()->step, s.step);
    // Holds at an edge too, without a new event, since the last one heard already names the same
    // cell.
    EXPECT_EQ(LastFocusName(), Cell(s.line, s.step)->text(QAccessible::Name));
    EXPECT_TRUE(Cell(s.line, s.step)->state().focused);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window_)->focusChild(), Cell(s.line, s.step));
  }
  // The last cell of the 25 x 32 grid, to try the right and bottom edges.
  window_->SetFocusCell(GridCell{24, 31});
  Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  EXPECT_EQ(window_->focusCell()->line, 24);
  EXPECT_EQ(window_->focusCell()->step, 31);
  // Fewer steps after a Div/Beat change: the cell comes back inside the measure.
  doc().divisionsPerBeat = 4;
  // 4 divisions by 4 beats leave steps 0 to 15, so 31 reads as 15 before any key is pressed. The
  // next Left must start from there and give 14, not 30.
  EXPECT_EQ(window_->focusCell()->step, 15);
  Key(Qt::Key_Left);
  EXPECT_EQ(window_->focusCell()->step, 14);
}

TEST_F(AccessibleGrid, EnterAndSpaceToggleTheFocusCellWithTheCheckedLoudness) {
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);  // line 1, step 0
  Key(Qt::Key_Right);
  doc().modified = false;
  // Emptied after the arrow moves, so that the first event below is not one of their focus events.
  HeardEvents().clear();
  // With this button checked a new hit gets loudness 60; the click in the next test, made without
  // it, gives 127.
  SetChecked(frame().controlBar(), 160, true);
  Key(Qt::Key_Return);
  EXPECT_EQ(doc().store.Get(0, 1, 1), 60);
  EXPECT_TRUE(doc().modified);
  ASSERT_FALSE(HeardEvents().empty());
  // The loudness is part of a cell's name, so a toggle is announced as a name change.
  EXPECT_EQ(HeardEvents().front().type, QAccessible::NameChanged);
  EXPECT_EQ(HeardEvents().front().name, "Pattern #1, Kick 2 35, beat 1 division 2, loudness 60");
  Key(Qt::Key_Space);
  EXPECT_EQ(doc().store.Get(0, 1, 1), 0);
  // Qt reports the keypad's Enter and the main Return as different keys, so both are tried.
  Key(Qt::Key_Enter);
  EXPECT_EQ(doc().store.Get(0, 1, 1), 60);
  // With a cell focused the space bar works on the cell, not on the playback.
  EXPECT_FALSE(doc().playbackOn);
}

TEST_F(AccessibleGrid, EscapeOrAClickEndsTheCellFocusAndTheSpaceBarPlaysAgain) {
  // Each pass ends with the playback off, no focus cell and an empty pattern, so the second starts
  // like the first.
  for (const bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "click" : "Escape");
    Key(Qt::Key_Right);
    ASSERT_TRUE(window_->focusCell());
    if (byClick) {
      // The click does what it always did: it toggles the cell under it.
      ClickCell(window_, 5, 7);
      EXPECT_EQ(doc().store.Get(0, 5, 7), 127);
    } else {
      HeardEvents().clear();
      Key(Qt::Key_Escape);
      // The focus goes back to the window itself, which is announced by its caption.
      EXPECT_EQ(LastFocusName(), window_->Caption());
    }
    EXPECT_FALSE(window_->focusCell());
    EXPECT_FALSE(Cell(0, 0)->state().focused);
    Key(Qt::Key_Space);
    EXPECT_TRUE(doc().playbackOn);
    // The cell that had the focus must stay untouched when the space bar plays.
    EXPECT_EQ(doc().store.Get(0, 0, 0), 0);
    Key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !doc().playbackOn; }, 2000));
    doc().store.ClearPattern(0);
  }
}

TEST_F(AccessibleGrid, EnterServesAClearBeatWaitingForItsClick) {
  for (int line : {0, 7, 24}) doc().store.Set(0, line, 4, 90);
  // A hit one step to the right, to show that only step 4 is cleared.
  doc().store.Set(0, 3, 5, 90);
  frame().DispatchCommand(cmd::ClearBeat);
  window_->setFocus();
  window_->SetFocusCell(GridCell{12, 4});
  Key(Qt::Key_Return);
  for (int line : {0, 7, 12, 24}) EXPECT_EQ(doc().store.Get(0, line, 4), 0) << line;
  EXPECT_EQ(doc().store.Get(0, 3, 5), 90);
  // The click went to the Clear beat, not to the cell.
  EXPECT_FALSE(frame().pendingClick().Any());
}

TEST_F(AccessibleGrid, TheCellsPressActionTogglesItAndSetFocusMovesTheFocus) {
  QAccessibleInterface* cell = Cell(4, 9);
  ASSERT_NE(cell, nullptr);
  QAccessibleActionInterface* actions = cell->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The press returns first and the click follows: with the generator waiting, it opens a dialog.
  actions->doAction(QAccessibleActionInterface::pressAction());
  // Still unchanged, since the toggle waits for the event loop that the next line runs. The focus
  // action further down takes effect at once.
  EXPECT_EQ(doc().store.Get(0, 4, 9), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(doc().store.Get(0, 4, 9), 127);
  EXPECT_TRUE(cell->state().checked);
  actions->doAction(QAccessibleActionInterface::setFocusAction());
  ASSERT_TRUE(window_->focusCell());
  EXPECT_EQ(window_->focusCell()->line, 4);
  EXPECT_EQ(window_->focusCell()->step, 9);
}

TEST_F(AccessibleGrid, TheFocusCellIsFramedAndKeepsItsColour) {
  doc().store.Set(0, 6, 3, 127);
  window_->update();
  const GridLayout g = window_->ComputeLayout();
  const CellBox box = CellInside(g, 6, 3);
  const QPoint middle(g.gridLeft + box.left + box.width / 2, g.gridTop + box.top + box.height / 2);
  // The leftmost pixel column inside the cell; the next point lies one pixel further left, on the
  // grid line. Box positions are relative to the grid, so its origin is added.
  const QPoint edge(g.gridLeft + box.left, g.gridTop + box.top + box.height / 2);
  const QPoint line(g.gridLeft + box.left - 1, g.gridTop + box.top + box.height / 2);
  // Grabs the window anew on each call, so every check sees the current focus.
  auto pixel = [&](QPoint p) { return window_->grab().toImage().pixelColor(p); };
  EXPECT_EQ(pixel(edge), QColor(255, 0, 0));
  EXPECT_EQ(pixel(line), QColor(0, 0, 0));

  window_->SetFocusCell(GridCell{6, 3});
  EXPECT_EQ(pixel(middle), QColor(255, 0, 0));
  // The frame covers both the cell's outer pixels and the grid line beside it, while the middle
  // keeps the colour of the loudness.
  EXPECT_EQ(pixel(edge), QColor(0, 0, 255));
  EXPECT_EQ(pixel(line), QColor(0, 0, 255));
  // The neighbour keeps its own look.
  const CellBox next = CellInside(g, 6, 4);
  EXPECT_EQ(pixel(QPoint(g.gridLeft + next.left + 1, g.gridTop + next.top + next.height / 2)), QColor(192, 192, 192));

  window_->SetFocusCell(std::nullopt);
  // Taking the focus away must leave no blue behind on either spot.
  EXPECT_EQ(pixel(edge), QColor(255, 0, 0));
  EXPECT_EQ(pixel(line), QColor(0, 0, 0));
}

}  // namespace
}  // namespace kv
