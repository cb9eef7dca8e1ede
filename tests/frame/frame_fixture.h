// A started program: the document and its frame, built as the program entry builds them, with
// message boxes and dialogs answered by script.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/frame_window.h"
#include "document/document.h"

namespace kvtest {

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  kv::Document& doc() { return *doc_; }
  kv::FrameWindow& frame() { return *frame_; }
  kv::PatternWindow* patternWindow(int index) { return frame_->PatternWindowAt(index); }
  // Left-click the middle of a cell of a pattern window.
  void ClickCell(kv::PatternWindow* w, int line, int step, Qt::MouseButton button = Qt::LeftButton);
  QColor CellPixel(kv::PatternWindow* w, int line, int step);
  // The control stands at `place` (pixels); a list box as high as the whole rows that fit there.
  static void ExpectAtPlace(const QWidget* control, const QRect& place);

  std::unique_ptr<kv::Document> doc_;
  std::unique_ptr<kv::FrameWindow> frame_;
};

}  // namespace kvtest
