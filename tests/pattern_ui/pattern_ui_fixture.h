// The started program with helpers for the pattern windows: several patterns with windows, hits by
// hand, and a window made ready to take a click.
#pragma once

#include <QMdiSubWindow>

#include "pattern/pattern_window.h"
#include "tests/frame/frame_fixture.h"

namespace kvtest {

class PatternUiTest : public FrameFixture {
 protected:
  void TearDown() override;

  // New pattern until `count` patterns are in use, each with its window.
  void AddPatterns(int count);
  // Activates the window of pattern `index` so that the next click into it is taken as an edit.
  kv::PatternWindow* Activate(int index);
  // Large enough to show 16 x 4 steps.
  void Enlarge(kv::PatternWindow* w);
  int HitsOnLine(int pattern, int line) const;
  std::array<std::uint8_t, kv::kPatternBytes> PatternBytes(int pattern) const;
  // The pattern windows the MDI client holds, whatever the window table says.
  int PatternWindowsShown() const;
};

}  // namespace kvtest
