#include <QComboBox>
#include <QTest>

#include "app/control_bar.h"
#include "document/commands.h"
#include "platform/controls.h"
#include "tests/frame/frame_fixture.h"

namespace kv {
namespace {

using kvtest::FrameFixture;

TEST_F(FrameFixture, TheBarStartsWithItsFieldsAndPictureButtons) {
  ControlBar* bar = frame().controlBar();
  EXPECT_EQ(ControlText(bar, kPatternField), "1");  // written when pattern 1 became active
  EXPECT_EQ(ControlText(bar, kBeatField), "1");
  EXPECT_EQ(ControlText(bar, kTempoField), "100");
  EXPECT_TRUE(IsChecked(bar, 127));
  EXPECT_EQ(FindControl(bar, kPlayIndicator)->property("kvIcon").toString(), "AA_1");
  auto* channels = qobject_cast<QComboBox*>(FindControl(bar, kChannelList));
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->count(), 16);
  EXPECT_EQ(channels->currentText(), "10");
  for (int id : {30, 31, 32, 33, 34}) {
    QWidget* button = FindControl(bar, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->size(), QSize(34, 34)) << id;  // a 32 x 32 picture and its frame
  }
}

TEST_F(FrameFixture, ChoosingAChannelSetsItAtOnceAndTheListKeepsShowingIt) {
  ControlBar* bar = frame().controlBar();
  auto* channels = qobject_cast<QComboBox*>(FindControl(bar, kChannelList));
  channels->setCurrentIndex(2);
  emit channels->activated(2);
  QTest::qWait(5);
  EXPECT_EQ(doc().midiChannel, 3);
  bar->repaint();
  EXPECT_EQ(channels->currentText(), "3");
}

TEST_F(FrameFixture, TheNewPatternButtonOpensTheNextPattern) {
  QTest::mouseClick(FindControl(frame().controlBar(), 30), Qt::LeftButton);
  QTest::qWait(5);
  EXPECT_EQ(doc().patternCount, 2);
  EXPECT_EQ(ControlText(frame().controlBar(), kPatternField), "2");
  EXPECT_EQ(doc().currentPattern.load(), 1);
}

}  // namespace
}  // namespace kv
