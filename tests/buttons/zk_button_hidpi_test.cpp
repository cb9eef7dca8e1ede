// On a screen with two device pixels per pixel (QT_SCALE_FACTOR=2) the button shows the @2x
// drawings and keeps the sizes it has at 1x.
#include <QGuiApplication>

#include "buttons/zk_button.h"
#include "platform/controls.h"
#include "platform/pictures.h"
#include "tests/buttons/button_test_support.h"

namespace {

// Reads the @2x file directly from the resources, bypassing the picture loader under test. The
// null check matters: an image without pixels would match anything in ShowsFineFace.
QImage FineBitmap(const QString& module, int number) {
  QImage image(QStringLiteral(":/%1/bitmaps/%2@2x.png").arg(module).arg(number));
  EXPECT_FALSE(image.isNull()) << "no @2x drawing of " << number;
  return image.convertToFormat(QImage::Format_RGB32);
}

// The face at (1, 1) of the button is at (2, 2) in device pixels.
bool ShowsFineFace(const QImage& shown, const QImage& face) {
  // Only the 24 colour bits are compared, since the top byte carries no colour.
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x)
      if ((shown.pixel(x + 2, y + 2) & 0xFFFFFF) != (face.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

// The size is in logical pixels and the same as at 1x.
struct FineCase {
  const char* name;
  int id;
  const char* module;
  int normal;
  QSize size;
};

class HiDpiButtonTest : public testing::TestWithParam<FineCase> {};

TEST_P(HiDpiButtonTest, ShowsTheFineDrawingAtTheSameSize) {
  // The scale is fixed when the application starts and cannot be changed here, so a run without it
  // stops at once.
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  const FineCase& c = GetParam();
  kv::SetApplicationModule(QStringLiteral("kvpro"));
  kv::SetDisplayForTesting(kv::DisplayInfo{1080, 1 << 24});
  QWidget parent;
  parent.resize(200, 200);
  parent.show();
  auto* button = qobject_cast<kv::ZkButton*>(kv::CreateControl(&parent, {"", c.id, "ZkCtrl", 0, 4, 4, 9, 9}, 1, 1));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), c.size);
  const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The grab is in device pixels: a 65 x 41 button gives an image of 130 x 82.
  EXPECT_EQ(shown.size(), c.size * 2);
  EXPECT_TRUE(ShowsFineFace(shown, FineBitmap(c.module, c.normal)));
  kv::SetDisplayForTesting(std::nullopt);
}

// One picture comes from the library's resources and one from the program's, so both sources need
// @2x drawings.
INSTANTIATE_TEST_SUITE_P(Pictures, HiDpiButtonTest,
                         testing::Values(FineCase{"LibraryOk", 1, "zkctrl", 1001, {65, 41}},
                                         FineCase{"ProgramPlay", 50, "kvpro", 1050, {18, 18}}),
                         [](const testing::TestParamInfo<FineCase>& info) { return std::string(info.param.name); });

}  // namespace
