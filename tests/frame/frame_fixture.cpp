#include "tests/frame/frame_fixture.h"

#include <QApplication>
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
  frame_.reset();
  doc_.reset();
  kv::SetUnscriptedMessageBoxAnswer(std::nullopt);
}

void FrameFixture::ClickCell(kv::PatternWindow* w, int line, int step, Qt::MouseButton button) {
  const kv::GridLayout g = w->ComputeLayout();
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

}  // namespace kvtest
