/*
 * Builds a fresh program for each test and takes it down again, and helps tests to click a grid
 * cell, read its colour or check where a control stands. SetUp clears the recorded boxes and
 * queued answers before it creates the frame, so nothing from an earlier test reaches the new one.
 * The cell helpers compute the layout at each call and so follow a resized window.
 */
#include "tests/frame/frame_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "app/program.h"
#include "pattern/pattern_window.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/pictures.h"

namespace kvtest {

void FrameFixture::SetUp() {
  kv::SetApplicationModule("kvpro");
  ASSERT_TRUE(kv::LoadButtonLibrary());
  kv::ClearShownMessageBoxes();
  kv::ClearShownFileDialogs();
  kv::ClearFileDialogAnswers();
  kv::ClearDialogActions();
  kv::SetUnscriptedMessageBoxAnswer(kv::IDNO);
  doc_ = std::make_unique<kv::Document>();
  frame_ = kv::CreateMainWindows(*doc_);
  QApplication::setActiveWindow(frame_.get());
  QTest::qWait(10);
}

void FrameFixture::TearDown() {
  doc_->modified = false;
  // The frame was created on a reference to the document, so it has to go first.
  frame_.reset();
  doc_.reset();
  kv::SetUnscriptedMessageBoxAnswer(std::nullopt);
}

void FrameFixture::ClickCell(kv::PatternWindow* w, int line, int step, Qt::MouseButton button) {
  const kv::GridLayout g = w->ComputeLayout();
  // The cell box is relative to the grid's corner; adding gridLeft and gridTop gives window
  // coordinates.
  const kv::CellBox c = kv::CellInside(g, line, step);
  QTest::mouseClick(w, button, Qt::NoModifier,
                    QPoint(g.gridLeft + c.left + c.width / 2, g.gridTop + c.top + c.height / 2));
}

QColor FrameFixture::CellPixel(kv::PatternWindow* w, int line, int step) {
  const kv::GridLayout g = w->ComputeLayout();
  const kv::CellBox c = kv::CellInside(g, line, step);
  const QImage image = w->grab().toImage();
  return image.pixelColor(g.gridLeft + c.left + c.width / 2, g.gridTop + c.top + c.height / 2);
}

void FrameFixture::ExpectAtPlace(const QWidget* control, const QRect& place) {
  const auto* list = qobject_cast<const QListWidget*>(control);
  if (!list) {
    EXPECT_EQ(control->geometry(), place);
    return;
  }
  EXPECT_EQ(list->pos(), place.topLeft());
  EXPECT_EQ(list->width(), place.width());
  ASSERT_GT(list->count(), 0) << "a list to measure its rows by";
  const int row = list->visualItemRect(list->item(0)).height();
  ASSERT_GT(row, 0);
  // In a place 100 high with rows of 16, the list must be higher than 84 and at most 100.
  EXPECT_LE(list->height(), place.height());
  EXPECT_GT(list->height(), place.height() - row) << "a whole row more would fit";
  EXPECT_EQ(list->viewport()->height() % row, 0) << "the last row is cut";
}

}  // namespace kvtest
