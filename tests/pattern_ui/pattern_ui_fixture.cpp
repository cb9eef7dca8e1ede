/*
 * Drives the pattern windows of a running frame from test code. Patterns are added through the
 * same command the menus use, a window is activated before it is clicked, and results are read
 * straight from the document's store or from the MDI client's list, not from what a window
 * displays.
 */
#include "tests/pattern_ui/pattern_ui_fixture.h"

#include <QTest>

#include "document/commands.h"
#include "platform/dialog_template.h"
#include "platform/system_resources.h"

namespace kvtest {

void PatternUiTest::TearDown() {
  // Dialog actions and the system resources override are cleared before the base class tears the
  // frame down, so neither reaches the next test.
  kv::ClearDialogActions();
  kv::SetFreeSystemResourcesForTesting(std::nullopt);
  FrameFixture::TearDown();
}

// Only ever adds: with three patterns in use and a `count` of two, nothing is dispatched.
void PatternUiTest::AddPatterns(int count) {
  while (doc().patternCount < count) frame().DispatchCommand(kv::cmd::NewPattern);
}

kv::PatternWindow* PatternUiTest::Activate(int index) {
  kv::PatternWindow* w = patternWindow(index);
  if (!w) return nullptr;
  frame().mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  frame().SetClickActivatedWindow(w);
  return w;
}

void PatternUiTest::Enlarge(kv::PatternWindow* w) {
  w->parentWidget()->resize(1400, 700);
  QTest::qWait(5);
}

int PatternUiTest::HitsOnLine(int pattern, int line) const {
  int hits = 0;
  // Each cell that is not zero adds one, whatever its value.
  for (int step = 0; step < kv::kMaxSteps; ++step) hits += doc_->store.Get(pattern, line, step) != 0;
  return hits;
}

std::array<std::uint8_t, kv::kPatternBytes> PatternUiTest::PatternBytes(int pattern) const {
  std::array<std::uint8_t, kv::kPatternBytes> bytes{};
  for (int i = 0; i < kv::kPatternBytes; ++i)
    bytes[i] = doc_->store.ByteAt(kv::PatternStore::Offset(pattern, 0, 0) + static_cast<std::size_t>(i));
  return bytes;
}

int PatternUiTest::PatternWindowsShown() const {
  int shown = 0;
  for (QMdiSubWindow* sub : frame_->mdiClient()->subWindowList())
    shown += qobject_cast<kv::PatternWindow*>(sub->widget()) != nullptr;
  return shown;
}

}  // namespace kvtest
