// The timing dialogs through the frame's commands: "DIVISIONBOX" with the re-lay and repaint of the
// patterns, "NEWTEMPOCHANGE" with its scroll bar and typed tempo, "TIMEBASE"; and what may run while
// a playback holds the engine.
#include <functional>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "pattern/grid_layout.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "tests/pattern_ui/pattern_ui_fixture.h"

namespace kv {
namespace {

using kvtest::PatternUiTest;

// Compared whole with the recorded message box text, so the wording of the message is part of what
// is tested.
const QString kTempoMessage = "Tempo must be in the <8-350> range.";

// Null when the dialog has no such item or it is not a scroll bar. The tempo test asserts on it
// before any case uses it unchecked.
QScrollBar* TempoBar(TemplateDialog& d) {
  return qobject_cast<QScrollBar*>(d.Item(1003));
}

TEST_F(PatternUiTest, DivBeatReLaysEveryPatternInUseAndRepaintsTheirWindows) {
  using Hits = std::vector<std::pair<int, std::uint8_t>>;
  struct Case {
    const char* name;
    int divisions, beats;
    int newDivisions, newBeats;
    Hits before, after;
  };
  // The expected step is the old one times the new steps per measure over the old, rounded down.
  // From 8x4 to 16x4 step 5 becomes 5 * 64 / 32 = 10. From 16x4 to 8x4 steps 10 and 11 both land
  // on 5, and the 127 of step 11 remains. From 4x4 to 4x3 step 15 becomes 15 * 12 / 16 = 11.
  const Case cases[] = {
      {"8 to 16", 8, 4, 16, 4, {{5, 127}, {31, 90}}, {{10, 127}, {62, 90}}},
      {"16 to 8, the later step wins", 16, 4, 8, 4, {{10, 60}, {11, 127}}, {{5, 127}}},
      {"4 beats to 3", 4, 4, 4, 3, {{15, 90}, {1, 60}}, {{11, 90}, {0, 60}}},
      {"the same grid", 8, 4, 8, 4, {{5, 127}, {63, 30}}, {{5, 127}, {63, 30}}},
  };
  // Patterns 0 and 1 are now in use. Slot 2 lies just past them and serves as the control that
  // must not be re-laid.
  AddPatterns(2);
  PatternWindow* w = Activate(1);
  Enlarge(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc().divisionsPerBeat = static_cast<std::int16_t>(c.divisions);
    doc().beatsPerMeasure = static_cast<std::int16_t>(c.beats);
    for (const int p : {0, 1, 2}) {
      doc().store.ClearPattern(p);
      for (const auto& [step, v] : c.before) doc().store.Set(p, 3, step, v);
    }
    // Reset after the setup, so that the later check can only be met by the command itself.
    // Choosing the grid already in force is expected to mark the document too.
    doc().modified = false;
    // The action is queued before the command is dispatched, because the dialog runs inside
    // DispatchCommand, which comes back only when the dialog has ended.
    PushDialogAction([&](TemplateDialog& d) {
      EXPECT_EQ(d.objectName(), "DIVISIONBOX");
      // The radio button ids carry their value: 8 divisions is item 308, 4 beats is item 334.
      EXPECT_TRUE(IsChecked(&d, 300 + c.divisions));
      EXPECT_TRUE(IsChecked(&d, 330 + c.beats));
      SetChecked(&d, 300 + c.newDivisions, true);
      SetChecked(&d, 330 + c.newBeats, true);
      d.Command(1);
    });
    frame().DispatchCommand(cmd::DivBeat);
    EXPECT_EQ(doc().divisionsPerBeat, c.newDivisions);
    EXPECT_EQ(doc().beatsPerMeasure, c.newBeats);
    EXPECT_TRUE(doc().modified);
    for (const int p : {0, 1}) {
      EXPECT_EQ(HitsOnLine(p, 3), static_cast<int>(c.after.size())) << p;
      for (const auto& [step, v] : c.after) EXPECT_EQ(doc().store.Get(p, 3, step), v) << p << "/" << step;
    }
    // The slot that is not in use is left as it was.
    EXPECT_EQ(HitsOnLine(2, 3), static_cast<int>(c.before.size()));
    // The open window draws the new grid: the hit in its new column, in its colour.
    const auto [step, v] = c.after.front();
    // Only the first hit of `after` is looked up on screen, so that entry has to be in a column
    // the enlarged window shows.
    const Rgb colour = CellColour(v);
    EXPECT_EQ(CellPixel(w, 3, step), QColor(colour.r, colour.g, colour.b));
  }
  // Slot 2 was filled by hand without being in use, so it is emptied by hand as well.
  doc().store.ClearPattern(2);
}

TEST_F(PatternUiTest, TheTempoFollowsTheScrollBarAndATypedNumberWithinEightTo350) {
  struct Case {
    const char* name;
    int start;
    std::function<void(TemplateDialog&)> act;  // ends the dialog
    int tempo;
    bool message;
  };
  // Leaving the field and pressing OK are two commands, yet a refused number such as 500 must give
  // one message in all, not one for each.
  const auto typed = [](const char* text) {
    return [text](TemplateDialog& d) {
      d.SetItemText(1002, text);
      d.Command(1002, EN_KILLFOCUS);
      d.Command(1);
    };
  };
  // Goes through the slider's own action, so the step size and the limits of the bar apply: 100
  // becomes 101, while 350 and 8 stay put.
  const auto scrolled = [](QAbstractSlider::SliderAction action) {
    return [action](TemplateDialog& d) {
      TempoBar(d)->triggerAction(action);
      d.Command(1);
    };
  };
  // A page step is expected to leave the tempo at 100, unlike a line step. In the last case the
  // first Cancel is refused because of the 400 in the field, and the second one closes the dialog
  // with the old tempo.
  const Case cases[] = {
      {"typed 120", 100, typed("120"), 120, false},
      {"typed 8", 100, typed("8"), 8, false},
      {"typed 500", 100, typed("500"), 100, true},
      {"typed 7", 100, typed("7"), 100, true},
      {"typed text", 100, typed("abc"), 100, true},
      {"typed nothing", 100, typed(""), 100, true},
      {"line right", 100, scrolled(QAbstractSlider::SliderSingleStepAdd), 101, false},
      {"line right at 350", 350, scrolled(QAbstractSlider::SliderSingleStepAdd), 350, false},
      {"line left at 8", 8, scrolled(QAbstractSlider::SliderSingleStepSub), 8, false},
      {"page right", 100, scrolled(QAbstractSlider::SliderPageStepAdd), 100, false},
      {"thumb dragged", 100,
       [](TemplateDialog& d) {
         TempoBar(d)->setSliderPosition(200);
         d.Command(2);  // Cancel keeps what was set
       },
       200, false},
      {"typed and OK at once", 100,
       [](TemplateDialog& d) {
         d.SetItemText(1002, "90");
         d.Command(1);
       },
       90, false},
      {"typed out of range and Esc", 100,
       [](TemplateDialog& d) {
         d.SetItemText(1002, "400");
         d.Command(2);
         EXPECT_TRUE(d.isVisible());  // refused: the dialog stays for another try
         d.Command(2);
       },
       100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc().tempo = static_cast<std::int16_t>(c.start);
    doc().modified = false;
    // The record of shown boxes outlives a case, and the count below has to be that of this case
    // alone.
    ClearShownMessageBoxes();
    PushDialogAction([&](TemplateDialog& d) {
      EXPECT_EQ(d.objectName(), "NEWTEMPOCHANGE");
      EXPECT_EQ(d.windowTitle(), "Tempo");
      EXPECT_EQ(d.ItemText(1002), QString::number(c.start));
      QScrollBar* bar = TempoBar(d);
      // A failed ASSERT leaves this lambda only, not the test, but it does keep `c.act` from using
      // a null bar.
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->minimum(), 8);
      EXPECT_EQ(bar->maximum(), 350);
      EXPECT_EQ(bar->value(), c.start);
      c.act(d);
      // Thumb and field show the tempo in force, whatever was done.
      EXPECT_EQ(bar->value(), doc().tempo);
      EXPECT_EQ(d.ItemText(1002), QString::number(doc().tempo));
    });
    frame().DispatchCommand(cmd::Tempo);
    // An action still queued would mean that no dialog opened, and then none of the checks inside
    // the action would have run.
    EXPECT_FALSE(HasDialogActions());
    EXPECT_EQ(doc().tempo, c.tempo);
    EXPECT_EQ(ControlText(frame().controlBar(), kTempoField), QString::number(c.tempo));
    // Unlike a change of the grid, a new tempo does not mark the document as modified.
    EXPECT_FALSE(doc().modified);
    if (c.message) {
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_EQ(ShownMessageBoxes()[0].text, kTempoMessage);
    } else {
      EXPECT_TRUE(ShownMessageBoxes().empty());
    }
  }
}

TEST_F(PatternUiTest, TheTimeBaseListOpensOnOneHundredTwentyEvenWhilePlaying) {
  struct Case {
    const char* name;
    int row;
    bool ok;
    int ticks;
  };
  // The rows in list order. The list is expected to open on row 3, which is 120, even though the
  // time base in force is 480, found at row 11.
  const int expected[] = {48, 72, 96, 120, 144, 168, 192, 240, 288, 336, 384, 480, 576, 672, 768};
  doc().playbackOn = true;
  // Cancel comes with row 0 selected, so a dialog that took the selection anyway would leave 48
  // instead of 480.
  for (const Case c : {Case{"OK on the row it opens on", 3, true, 120}, Case{"the last row", 14, true, 768},
                       Case{"Cancel", 0, false, 480}}) {
    SCOPED_TRACE(c.name);
    doc().ticksPerBeat = 480;
    PushDialogAction([&](TemplateDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Time Base");
      EXPECT_EQ(d.ItemText(1060), "Current Time Base: 480");
      auto* list = qobject_cast<QComboBox*>(d.Item(1054));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 15);
      for (int row = 0; row < 15; ++row) EXPECT_EQ(list->itemText(row), QString::number(expected[row]));
      EXPECT_EQ(list->currentIndex(), 3);
      list->setCurrentIndex(c.row);
      d.Command(c.ok ? 1 : 2);
    });
    frame().DispatchCommand(cmd::TimeBase);
    EXPECT_FALSE(HasDialogActions());
    EXPECT_EQ(doc().ticksPerBeat, c.ticks);
  }
  doc().playbackOn = false;
}

TEST_F(PatternUiTest, DivBeatAndTempoDoNothingWhilePlaying) {
  doc().store.Set(0, 0, 5, 127);
  doc().playbackOn = true;
  for (const int command : {cmd::DivBeat, cmd::Tempo}) {
    SCOPED_TRACE(command);
    bool opened = false;
    PushDialogAction([&](TemplateDialog& d) {
      opened = true;
      // Ends the dialog should one open after all, so that the test fails on `opened` and does not
      // wait in a modal loop.
      d.EndDialog(1);
    });
    frame().DispatchCommand(command);
    EXPECT_FALSE(opened);
    // The action is expected to be left over here. Without this it would be run on the next dialog
    // that opens.
    ClearDialogActions();
  }
  EXPECT_EQ(doc().divisionsPerBeat, 8);
  EXPECT_EQ(doc().store.Get(0, 0, 5), 127);
  EXPECT_FALSE(doc().modified);
  doc().playbackOn = false;
}

}  // namespace
}  // namespace kv
