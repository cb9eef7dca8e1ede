// Every way into the program that the mouse and the keys cannot take past a modal window (the
// accessible actions of menus, buttons, lists, grid cells and MDI windows, and posted commands),
// tried while each kind of modal window is up: none of them reaches the document or its windows.
// The same ways in, tried with no modal window up, show that each one does reach them.
#include <functional>
#include <tuple>

#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "app/control_bar.h"
#include "document/commands.h"
#include "kit/kit_window.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/mdi_accessible.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

enum class Modal { None, PatternTitleDialog, MessageBox, FileDialog };

// What the ways in below would change.
struct Snapshot {
  PatternWindow* firstWindow;
  int patternCount;
  std::uint8_t hit;        // pattern 1, line 2, step 4: drawn before each case
  std::uint8_t emptyCell;  // pattern 1, line 2, step 5
  QMdiSubWindow* currentWindow;
  std::size_t fileDialogs;
  int kitEntry;
  bool loudness30;

  bool operator==(const Snapshot&) const = default;
};

QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

void Act(QAccessibleInterface* iface, const QString& action) {
  ASSERT_TRUE(iface && iface->actionInterface()) << action.toStdString();
  iface->actionInterface()->doAction(action);
}

// The item `item` of the menu bar's popup `popup`, as a screen reader finds it.
QAccessibleInterface* MenuItem(FrameWindow& frame, const QString& popup, const QString& item) {
  for (QAction* top : frame.menuBar()->actions()) {
    if (top->text() != popup || !top->menu()) continue;
    QAccessibleInterface* menu = Of(top->menu());
    for (int i = 0; menu && i < menu->childCount(); ++i)
      if (menu->child(i)->text(QAccessible::Name) == item) return menu->child(i);
  }
  return nullptr;
}

struct WayIn {
  const char* name;
  std::function<void(FrameWindow&)> act;
  // Whether the way in did what it does, judged from the snapshot before it.
  std::function<bool(const Snapshot& before, const Snapshot& after)> reached;
};

const WayIn kWaysIn[] = {
    {"File > New, pressed through its accessible item",
     [](FrameWindow& f) { Act(MenuItem(f, "&File", "New"), QAccessibleActionInterface::pressAction()); },
     [](const Snapshot& b, const Snapshot& a) { return a.hit != b.hit; }},
    {"Window > Close All Patterns, pressed through its accessible item",
     [](FrameWindow& f) {
       Act(MenuItem(f, "&Window", "Close All Patterns"), QAccessibleActionInterface::pressAction());
     },
     [](const Snapshot& b, const Snapshot& a) { return a.firstWindow != b.firstWindow; }},
    {"File New posted to the frame", [](FrameWindow& f) { PostCommand(&f, cmd::FileNew); },
     [](const Snapshot& b, const Snapshot& a) { return a.hit != b.hit; }},
    {"the control bar's New Pattern, pressed through its action",
     [](FrameWindow& f) {
       Act(Of(FindControl(f.controlBar(), cmd::NewPattern)), QAccessibleActionInterface::pressAction());
     },
     [](const Snapshot& b, const Snapshot& a) { return a.patternCount != b.patternCount; }},
    {"the loudness 30 button, toggled through its action",
     [](FrameWindow& f) { Act(Of(FindControl(f.controlBar(), 130)), QAccessibleActionInterface::toggleAction()); },
     [](const Snapshot& b, const Snapshot& a) { return a.loudness30 != b.loudness30; }},
    {"a grid cell, pressed through its action",
     [](FrameWindow& f) {
       QAccessibleInterface* window = Of(f.PatternWindowAt(0));
       QAccessibleInterface* grid = window->child(window->childCount() - 1);
       Act(grid->tableInterface()->cellAt(2, 5), QAccessibleActionInterface::pressAction());
     },
     [](const Snapshot& b, const Snapshot& a) { return a.emptyCell != b.emptyCell; }},
    {"the kit window, activated through its action",
     [](FrameWindow& f) { Act(Of(ToolSubWindowOf(f.kitWindow)), kActivateAction); },
     [](const Snapshot& b, const Snapshot& a) { return a.currentWindow != b.currentWindow; }},
    {"the kit window's Load, pressed through its action",
     [](FrameWindow& f) {
       // Should the click get through, its file dialog answers at once instead of waiting for a user.
       PushFileDialogAnswer(std::nullopt);
       Act(Of(FindControl(f.kitWindow, kKitLoadButton)), QAccessibleActionInterface::pressAction());
     },
     [](const Snapshot& b, const Snapshot& a) { return a.fileDialogs != b.fileDialogs; }},
    {"a row of the kit list, toggled through its action",
     [](FrameWindow& f) {
       Act(Of(FindControl(f.kitWindow, kKitList))->child(3), QAccessibleActionInterface::toggleAction());
     },
     [](const Snapshot& b, const Snapshot& a) { return a.kitEntry != b.kitEntry; }},
};

class ModalWaysIn : public kvtest::FrameFixture, public ::testing::WithParamInterface<std::tuple<int, Modal>> {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    doc().store.Set(0, 2, 4, 127);
    patternWindow(0)->update();
    doc().modified = false;
  }

  Snapshot Take() {
    auto* kit = qobject_cast<KitWindow*>(frame().kitWindow);
    return {patternWindow(0),
            doc().patternCount,
            doc().store.Get(0, 2, 4),
            doc().store.Get(0, 2, 5),
            frame().mdiClient()->currentSubWindow(),
            ShownFileDialogs().size(),
            kit ? kit->currentKitEntry() : -1,
            IsChecked(frame().controlBar(), 130)};
  }

  // Runs `inside` while a modal window of the kind is up (or none), then closes it.
  void While(Modal kind, const std::function<void()>& inside) {
    // The modal window's own loop runs `inside` once the window is the modal one.
    const auto onceUp = [inside] {
      for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i) QTest::qWait(10);
      ASSERT_NE(QApplication::activeModalWidget(), nullptr);
      inside();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    };
    switch (kind) {
      case Modal::None:
        inside();
        break;
      case Modal::PatternTitleDialog:
        PushDialogAction([inside](TemplateDialog& d) {
          inside();
          d.Command(1);
        });
        SendCommand(patternWindow(0), cmd::Title);
        break;
      case Modal::MessageBox:
        SetUnscriptedMessageBoxAnswer(std::nullopt);
        QTimer::singleShot(0, &frame(), onceUp);
        ShowMessageBox(&frame(), "A question stays up", "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
        SetUnscriptedMessageBoxAnswer(IDNO);
        break;
      case Modal::FileDialog:
        QTimer::singleShot(0, &frame(), onceUp);
        RunFileDialog(&frame(), FileOptions(false, "Open a File", "Kelvorama files ", "kvp"));
        break;
    }
  }
};

TEST_P(ModalWaysIn, NothingGetsPastAModalWindowAndEachWayInWorksWithoutOne) {
  const auto [index, kind] = GetParam();
  const WayIn& way = kWaysIn[index];
  SCOPED_TRACE(way.name);
  While(kind, [&] {
    const Snapshot before = Take();
    way.act(frame());
    // A toggle changes the check at once; presses come from the event loop, a push button's click a
    // moment later still.
    const Snapshot atOnce = Take();
    QTest::qWait(250);
    const Snapshot later = Take();
    if (kind == Modal::None) {
      EXPECT_TRUE(way.reached(before, atOnce) || way.reached(before, later))
          << "the way in does nothing even without a modal window";
    } else {
      EXPECT_TRUE(atOnce == before && later == before) << "it got past the modal window";
    }
  });
  if (kind == Modal::None) return;
  // The owner of the dialog and the document outlived it.
  EXPECT_NE(patternWindow(0), nullptr);
  EXPECT_EQ(doc().store.Get(0, 2, 4), 127);
}

INSTANTIATE_TEST_SUITE_P(All, ModalWaysIn,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWaysIn))),
                                            ::testing::Values(Modal::None, Modal::PatternTitleDialog, Modal::MessageBox,
                                                              Modal::FileDialog)));

}  // namespace
}  // namespace kv
