// Every dialog, message box, file dialog and prompt of the program, opened as a user opens it, on
// the screen this run is given (ctest runs it on 1024x768 and on 3840x2160 at scale 2): inside the
// screen, over its owner, every control whole, named for a screen reader, without minimize and
// maximize, and closed by Esc with the document as it was. Then Cascade and Tile with every tool
// window open: each window inside the MDI client at no less than the size that shows its controls.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "app/control_bar.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "kit/kit_window.h"
#include "midifile/import_settings_dialog.h"
#include "pattern/click_prompt_dialog.h"
#include "pattern/pattern_window.h"
#include "pattern/purging_notice.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"
#include "tests/desktop_ui/qstring_print.h"
#include "tests/frame/frame_fixture.h"
#include "tests/midifile/smf_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

QRect OnScreen(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

std::string Describe(const QWidget* w) {
  const QString text = ControlText(w->parentWidget(), ControlId(w));
  return (w->metaObject()->className() + QString(" ") + w->objectName() + " \"" + text + "\"").toStdString();
}

// The width a control needs to show its text whole in its own font.
int NeededWidth(const QWidget* control) {
  const QFontMetrics metrics(control->font());
  const QStyle* style = control->style();
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->wordWrap() || label->text().isEmpty()) return 0;
    return metrics.horizontalAdvance(label->text()) + label->width() - label->contentsRect().width();
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return metrics.horizontalAdvance(group->title());
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  if (!button || button->text().isEmpty() || ControlClass(button) == "zkctrl") return 0;
  const int text = metrics.horizontalAdvance(QString(button->text()).remove('&'));
  if (qobject_cast<const QRadioButton*>(button))
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + text;
  if (qobject_cast<const QCheckBox*>(button))
    return style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + text;
  return text + 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
}

// Every control of a template dialog lies inside it and shows its text whole; a message box is wide
// enough for its caption in a bold title font with the title bar's icon and buttons beside it.
void ExpectControlsWhole(const QWidget* window) {
  for (const QWidget* control : window->findChildren<QWidget*>()) {
    if (!IsTableControl(control) || !control->isVisibleTo(window)) continue;
    SCOPED_TRACE(Describe(control));
    EXPECT_TRUE(window->rect().contains(QRect(control->mapTo(window, QPoint(0, 0)), control->size())))
        << "reaches out of the dialog";
    EXPECT_LE(NeededWidth(control), control->width()) << "its text is cut";
    const bool text = qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control);
    if (text && ControlClass(control) != "zkctrl") {
      EXPECT_LE(QFontMetrics(control->font()).height(), control->height()) << "its text is cut";
    }
  }
  if (qobject_cast<const QMessageBox*>(window)) {
    QFont title = window->font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    EXPECT_GE(window->width(), metrics.horizontalAdvance(window->windowTitle()) + 5 * metrics.height())
        << "too narrow for its caption";
  }
}

// What every modal window of the program is on this screen.
void ExpectOnScreenAndNamed(const QWidget* window, QRect owner) {
  const QRect screen = window->screen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on a screen of " << screen.width() << "x"
                                      << screen.height();
  if (!owner.isEmpty()) {
    EXPECT_TRUE(frame.intersects(owner)) << "not over its owner";
  }
  // Without the customizing flag Qt asks the window manager for every button of a main window.
  const Qt::WindowFlags flags = window->windowFlags();
  if (!(flags & Qt::FramelessWindowHint)) {
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "leaves its buttons to the window manager";
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        << "offers minimize or maximize";
  }
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(window));
  EXPECT_TRUE(iface && !iface->text(QAccessible::Name).isEmpty()) << "has no name for a screen reader";
}

// Each modal window that comes up is handed to the next step, which checks it and closes it; one
// that still stands two seconds after its step is closed by force and counted as a failure.
class ModalSteps : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start(10);
  }
  std::size_t taken() const { return next_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (modal == current_) {
      if (since_.elapsed() > 2000) {
        ADD_FAILURE() << modal->objectName().toStdString() << " did not close";
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
      }
      return;
    }
    current_ = modal;
    // On a desktop the window manager places and frames the window after it is shown.
    if (!QTest::qWaitForWindowExposed(modal)) ADD_FAILURE() << "never shown";
    if (QGuiApplication::platformName() == QLatin1String("xcb")) QTest::qWait(300);
    since_.start();
    if (next_ < steps_.size()) {
      steps_[next_++](modal);
    } else {
      ADD_FAILURE() << "a window no step expects: " << modal->objectName().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QPointer<QWidget> current_;
  QElapsedTimer since_;
  QTimer poll_;
};

void PressEscape(QWidget* window) {
  QWidget* target = QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget())
                        ? QApplication::focusWidget()
                        : window;
  QTest::keyClick(target, Qt::Key_Escape);
}

class DialogsOnScreen : public kvtest::FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // Dialogs and boxes come up for real and are answered as a user answers them.
    SetUnscriptedMessageBoxAnswer(std::nullopt);
    doc().store.Set(0, 2, 4, 127);
    doc().songVector[0] = 1;
    doc().modified = false;
  }

  // Opens the dialog with `open`, checks it, and closes it with Esc; the document is as it was.
  void CheckDialog(const char* name, const std::function<QRect()>& owner, const std::function<void()>& open,
                   bool keepsDocument = true) {
    SCOPED_TRACE(name);
    doc().modified = false;  // no question about saving comes first
    const std::vector<std::uint8_t> before = EncodeProjectFile(doc());
    const bool modified = doc().modified;
    ModalSteps steps({[&](QWidget* w) {
      EXPECT_EQ(qobject_cast<TemplateDialog*>(w) ? w->objectName() : w->windowTitle(), name);
      if (const auto* box = qobject_cast<QMessageBox*>(w)) {
        EXPECT_NE(box->icon(), QMessageBox::NoIcon);
      }
      ExpectOnScreenAndNamed(w, owner());
      ExpectControlsWhole(w);
      PressEscape(w);
    }});
    open();
    EXPECT_EQ(steps.taken(), 1u) << "no dialog came up";
    if (keepsDocument) {
      EXPECT_EQ(EncodeProjectFile(doc()), before) << "Esc changed the document";
      EXPECT_EQ(doc().modified, modified) << "Esc marked the document modified";
    }
  }

  QRect PatternWindowRect() { return OnScreen(patternWindow(0)); }
  QRect FrameRect() { return frame().frameGeometry(); }

  kvtest::TempDir dir_;
};

TEST_F(DialogsOnScreen, EveryDialogOpensOverItsOwnerInsideTheScreenWholeAndEscClosesIt) {
  const auto frameRect = [this] { return FrameRect(); };
  const auto command = [this](int c) { return [this, c] { frame().DispatchCommand(c); }; };
  CheckDialog(
      "PATTERNAME", [this] { return PatternWindowRect(); }, [this] { SendCommand(patternWindow(0), cmd::Title); });
  CheckDialog("DIVISIONBOX", frameRect, command(cmd::DivBeat));
  CheckDialog("NEWTEMPOCHANGE", frameRect, command(cmd::Tempo));
  CheckDialog("TIMEBASE", frameRect, command(cmd::TimeBase));
  CheckDialog("COPYPATT", frameRect, command(cmd::ClonePattern));
  CheckDialog("COPYLINE", frameRect, command(cmd::CopyLine));
  CheckDialog("COPYLINE", frameRect, command(cmd::MoveLine));
  CheckDialog("PRESENTATION", frameRect, command(cmd::About));
  CheckDialog("SAVECLIP", frameRect, command(cmd::CopySong));
  CheckDialog("CONFIGURA", frameRect, command(cmd::MidiConfigure));
  // The kit window is an icon: the dialog comes over the frame.
  CheckDialog("CONVERT", frameRect, [this] { SendCommand(frame().kitWindow, kKitConvertButton); });
  // The generator's dialog belongs to the pattern window that was clicked; Cancel marks the document
  // modified, as a click into a grid does.
  CheckDialog(
      "AUTOFILLEDIT", [this] { return PatternWindowRect(); },
      [this] {
        frame().DispatchCommand(cmd::AutoGenerator);
        ClickCell(patternWindow(0), 5, 5);
      },
      false);
  // A message, a question and the engine's own box.
  CheckDialog("Kelvorama Professional", frameRect, [this] {
    doc().songVector[0] = 0;  // message 6
    frame().DispatchCommand(cmd::SaveMidiFormat1);
    doc().songVector[0] = 1;
  });
  CheckDialog("Kelvorama Professional", frameRect, [this] { frame().ShowMessage(1); });  // the shortest text
  CheckDialog("Warning", frameRect, command(cmd::BlankPattern));
  CheckDialog("Error", frameRect, [this] { SendCommand(patternWindow(0), cmd::Play); });
  // The common dialogs, in the project's folder.
  CheckDialog("Open a File", frameRect, command(cmd::FileOpen));
  // Save Audio's progress, over a song of minutes so that it stands until Esc cancels it.
  doc().tempo = 40;
  doc().songVector.fill(1);
  CheckDialog("Save Audio", frameRect, [this] {
    PushFileDialogAnswer(QString::fromStdString(dir_.File("song.wav")));
    frame().DispatchCommand(cmd::SaveAudio);
  });
  EXPECT_FALSE(std::filesystem::exists(dir_.File("song.wav"))) << "Esc cancelled the render";
}

// Random use found the title dialog of a pattern window near the lower right opening off the screen,
// and the kit conversion of a kit window at the right edge reaching past it.
TEST_F(DialogsOnScreen, TheDialogsOfAWindowInTheScreensCornerStayInsideTheScreen) {
  const QRect client = frame().mdiClient()->viewport()->rect();
  const auto toCorner = [&](QWidget* window) {
    QMdiSubWindow* sub = ToolSubWindowOf(window);
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->move(client.right() - 60, client.bottom() - 40);
    QApplication::processEvents();
  };
  toCorner(patternWindow(0));
  CheckDialog(
      "PATTERNAME", [this] { return PatternWindowRect(); }, [this] { SendCommand(patternWindow(0), cmd::Title); });
  toCorner(frame().kitWindow);
  CheckDialog(
      "CONVERT", [this] { return OnScreen(frame().kitWindow); },
      [this] { SendCommand(frame().kitWindow, kKitConvertButton); });
}

TEST_F(DialogsOnScreen, TheImportsDialogsOpenOverTheFrameInsideTheScreen) {
  // One note on channel 10 whose key no line of the kit plays.
  const kvtest::Bytes smf =
      kvtest::Smf(0, 96, {kvtest::Cat({{0x00, 0x99, 30, 100}, {0x60, 0x89, 30, 0}, kvtest::kEndOfTrack})});
  const std::string path = dir_.File("unknown.mid");
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(smf.data(), 1, smf.size(), out);
  std::fclose(out);
  PushFileDialogAnswer(QString::fromStdString(path));
  doc().modified = false;
  std::vector<std::string> seen;
  const auto check = [&](QWidget* w) {
    seen.push_back(w->objectName().toStdString());
    ExpectOnScreenAndNamed(w, FrameRect());
    ExpectControlsWhole(w);
  };
  ModalSteps steps({[&](QWidget* w) {
                      check(w);
                      auto* dialog = static_cast<TemplateDialog*>(w);
                      dialog->SetItemText(kImportFromField, "1");
                      dialog->SetItemText(kImportToField, "1");
                      dialog->SetItemText(kImportChannelField, "10");
                      dialog->Command(IDOK);
                    },
                    [&](QWidget* w) {
                      check(w);
                      PressEscape(w);
                    }});
  frame().DispatchCommand(cmd::ImportMidiFile);
  EXPECT_EQ(seen, (std::vector<std::string>{"IMPORT", "MIDINONSO"}));
}

TEST_F(DialogsOnScreen, ThePromptsAndTheNoticeStandInsideTheScreenOffTheGridAndTheBar) {
  for (const auto& [command, prompt] :
       {std::pair{cmd::ClearBeat, ClickPrompt::ClearBeat}, std::pair{cmd::ClearLine, ClickPrompt::ClearLine},
        std::pair{cmd::AutoGenerator, ClickPrompt::AutoFill}}) {
    SCOPED_TRACE(command);
    frame().DispatchCommand(command);
    QWidget* shown = FindClickPrompt(&frame(), prompt);
    ASSERT_NE(shown, nullptr);
    const QRect placed = shown->frameGeometry();
    EXPECT_TRUE(shown->screen()->availableGeometry().contains(placed));
    PatternWindow* w = patternWindow(0);
    const GridLayout g = w->ComputeLayout();
    EXPECT_FALSE(placed.intersects(QRect(w->mapToGlobal(QPoint(0, g.gridTop)), QSize(w->width(), g.GridHeight()))));
    EXPECT_FALSE(placed.intersects(frame().ControlBarControlsOnScreen()));
    ExpectControlsWhole(shown);
    DestroyClickPrompt(&frame(), prompt);
    frame().pendingClick() = {};
  }
  const std::unique_ptr<QWidget> notice = ShowPurgingNotice(&frame());
  EXPECT_TRUE(notice->screen()->availableGeometry().contains(notice->frameGeometry()));
  EXPECT_TRUE(notice->frameGeometry().intersects(FrameRect()));
  ExpectControlsWhole(notice.get());
}

// Cascade and Tile with the pattern window and the four tool windows open.
TEST_F(DialogsOnScreen, CascadeAndTileKeepEveryWindowInsideTheClientWithAllItsControls) {
  for (QWidget* tool : {frame().kitWindow, frame().songWindow, frame().patternListWindow, frame().librarianWindow})
    if (QMdiSubWindow* sub = ToolSubWindowOf(tool)) sub->showNormal();
  QTest::qWait(20);
  const QRect client = frame().mdiClient()->viewport()->rect();
  for (const int command : {cmd::Cascade, cmd::Tile}) {
    SCOPED_TRACE(command == cmd::Cascade ? "Cascade" : "Tile");
    frame().DispatchCommand(command);
    QTest::qWait(20);
    const QList<QMdiSubWindow*> windows = frame().mdiClient()->subWindowList();
    ASSERT_EQ(windows.size(), 5);
    for (const QMdiSubWindow* w : windows) {
      SCOPED_TRACE(w->windowTitle().toStdString());
      EXPECT_TRUE(client.contains(w->geometry()));
      EXPECT_GE(w->width(), w->minimumSizeHint().width());
      EXPECT_GE(w->height(), w->minimumSizeHint().height());
      // The controls of a tool window all show; a pattern window keeps a grid a click can hit.
      const QSize controls = ControlsExtent(w->widget());
      EXPECT_LE(controls.width(), w->widget()->width());
      EXPECT_LE(controls.height(), w->widget()->height());
      if (const auto* pattern = qobject_cast<const PatternWindow*>(w->widget())) {
        const GridLayout g = pattern->ComputeLayout();
        EXPECT_GE(g.rowHeight, 8);
        EXPECT_GE(g.cellWidth, 6);
      }
      for (const QMdiSubWindow* other : windows) {
        if (command == cmd::Tile && other != w) {
          EXPECT_FALSE(w->geometry().intersects(other->geometry())) << other->windowTitle().toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace kv
