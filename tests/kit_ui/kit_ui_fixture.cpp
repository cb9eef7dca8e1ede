/*
 * Starts the whole program for each test and gives the tests steady ground: no profile, an empty
 * message box record, and helpers that drive and measure the windows. SetUp removes the profile
 * before the frame is built, because the start-up kit is chosen from it. Posted commands and
 * repaints need the event loop, so Restart and the side-by-side arrangement end in Settle before a
 * test looks at the result. PaintRecorder only listens, adding up the regions of the paint events
 * that pass it.
 */
#include "tests/kit_ui/kit_ui_fixture.h"

#include <filesystem>

#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QTest>

#include "app/program.h"
#include "kit/kit_file.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace kvtest {

kv::DrumKit NumberedKit(const std::string& prefix, int firstKey) {
  kv::DrumKit kit;
  for (int i = 0; i < kv::kKitEntries; ++i) {
    kit.SetName(i, prefix + std::to_string(i));
    kit.SetKey(i, static_cast<std::int16_t>(firstKey + i));
  }
  return kit;
}

void WriteKit(const std::string& path, const kv::DrumKit& kit) {
  ASSERT_TRUE(kv::WriteKitFile(path, kit));
}

PaintRecorder::PaintRecorder(QWidget* widget) {
  widget->installEventFilter(this);
}

bool PaintRecorder::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::Paint) painted_ += static_cast<QPaintEvent*>(e)->region();
  // False passes the event on, so the watched widget still paints itself.
  return false;
}

void KitUiFixture::SetUp() {
  // Every test starts as a first run: no KVPRO.INI, so the standard kit.
  std::filesystem::remove(kv::ProfilePath());
  FrameFixture::SetUp();
  kv::ClearShownMessageBoxes();
}

void KitUiFixture::TearDown() {
  // A write failure set up by one test must not outlive it, or later tests could not write their
  // files.
  kv::SetWriteFailureAfterBytesForTesting(std::nullopt);
  FrameFixture::TearDown();
}

kv::KitWindow* KitUiFixture::kitWindow() {
  return qobject_cast<kv::KitWindow*>(frame().kitWindow);
}

QMdiSubWindow* KitUiFixture::kitSubWindow() {
  return kitWindow() ? qobject_cast<QMdiSubWindow*>(kitWindow()->parentWidget()) : nullptr;
}

void KitUiFixture::Restart() {
  doc_->modified = false;
  // The frame was built on *doc_, so it has to go before the next line destroys the old document.
  frame_.reset();
  doc_ = std::make_unique<kv::Document>();
  frame_ = kv::CreateMainWindows(*doc_);
  QApplication::setActiveWindow(frame_.get());
  Settle();
}

std::vector<kv::PatternWindow*> KitUiFixture::OpenPatternWindows() {
  std::vector<kv::PatternWindow*> windows;
  for (int i = 0; i < doc().patternCount; ++i)
    if (kv::PatternWindow* w = patternWindow(i)) windows.push_back(w);
  return windows;
}

void KitUiFixture::ArrangePatternWindowsSideBySide() {
  const auto windows = OpenPatternWindows();
  if (windows.empty()) return;
  const QSize client = frame().mdiClient()->viewport()->size();
  // The empty check above guards this division. A client 1000 wide with three windows gives
  // columns of 333, one pixel left over.
  const int width = client.width() / static_cast<int>(windows.size());
  // Leave the bottom for the minimized windows.
  const int height = client.height() - 60;
  for (std::size_t i = 0; i < windows.size(); ++i)
    windows[i]->parentWidget()->setGeometry(static_cast<int>(i) * width, 0, width, height);
  Settle();
}

void KitUiFixture::Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(10);
  }
}

QStringList KitUiFixture::Rows(const QWidget* parent, int listId) {
  QStringList rows;
  if (auto* list = qobject_cast<QListWidget*>(kv::FindControl(parent, listId)))
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

QRect NameColumnRect(kv::PatternWindow* w) {
  const kv::GridLayout g = w->ComputeLayout();
  return QRect(0, g.gridTop, g.gridLeft, 25 * g.rowHeight);
}

QRect GridRect(kv::PatternWindow* w) {
  const kv::GridLayout g = w->ComputeLayout();
  return QRect(g.gridLeft, g.gridTop, g.GridWidth(), g.GridHeight());
}

}  // namespace kvtest
