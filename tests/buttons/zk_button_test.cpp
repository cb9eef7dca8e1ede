// The picture button as dialogs and tool windows use it: created by class name from a control row,
// its faces and size on each kind of display, clicks by mouse and space bar, the default frame and
// the greyed face.
#include <QApplication>
#include <QLineEdit>

#include "buttons/zk_button.h"
#include "platform/controls.h"
#include "platform/pictures.h"
#include "tests/buttons/button_test_support.h"

namespace {

using kvtest::Bitmap;
using kvtest::FrameIs;
using kvtest::Shown;
using kvtest::ShowsFace;

// The first number is the count of screen lines, the second the count of colours. 480 lines with
// 16 colours still get the full-height faces; 350 lines get the low ones.
constexpr kv::DisplayInfo kVga{480, 16};
constexpr kv::DisplayInfo kEga{350, 16};

class ButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    // The module and the display are set before a button is made, because its faces and its size
    // are picked from both.
    kv::SetApplicationModule(QStringLiteral("kvpro"));
    kv::SetDisplayForTesting(kVga);
    parent.resize(400, 300);
    // The window has to be active, or setFocus would not give a button the focus that many tests
    // rely on.
    kvtest::ShowActive(parent);
  }
  void TearDown() override { kv::SetDisplayForTesting(std::nullopt); }

  // A button from a control row, as the dialog templates and the tool windows make them.
  kv::ZkButton* Make(int id, std::uint32_t style = kv::WS_TABSTOP, kv::ControlRow row = {}) {
    // Text, id, class and style of the given row are overwritten, so a caller's row only
    // contributes its position and size.
    row.text = "";
    row.id = id;
    row.className = "ZkCtrl";
    row.style = style;
    QWidget* w = kv::CreateControl(&parent, row, 1, 1);
    // The cast gives null for another kind of widget as well as for none, so both are reported as
    // a failure.
    auto* button = qobject_cast<kv::ZkButton*>(w);
    if (!button) ADD_FAILURE() << "the factory made no picture button for class ZkCtrl";
    return button;
  }

  std::size_t Commands() const { return parent.commands.size(); }

  // Records the commands its child buttons send, and owns the buttons: they are deleted with it at
  // the end of each test.
  kvtest::CommandRecorder parent;
};

// --- Faces and size ------------------------------------------------------------------------------

struct FaceCase {
  // The expected result for one display and id. The size includes the one-pixel frame on each
  // side, so a 65 x 41 button has a pushed face of 63 x 39.
  const char* name;
  kv::DisplayInfo display;
  int id;
  const char* normalModule;
  int normal;
  const char* pushedModule;
  int pushed;
  QSize size;
};

class ButtonFaceTest : public ButtonTest, public testing::WithParamInterface<FaceCase> {};

TEST_P(ButtonFaceTest, PicksItsFacesAndSizesItselfToThePushedOne) {
  const FaceCase& c = GetParam();
  kv::SetDisplayForTesting(c.display);
  // The row's size (80 x 60) is replaced by the face's; its corner stays where the row put it.
  kv::ZkButton* button = Make(c.id, kv::WS_TABSTOP, {"", 0, "", 0, 20, 36, 80, 60});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(QPoint(20, 36), c.size));

  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap(c.normalModule, c.normal)));
  // The state is switched directly, without mouse or keyboard, to test the choice of face on its
  // own. Going back to normal must bring the first picture back.
  button->SetPushed(true);
  EXPECT_TRUE(button->IsPushed());
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap(c.pushedModule, c.pushed)));
  button->SetPushed(false);
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap(c.normalModule, c.normal)));
}

// The picture number is the id plus a base: 1000 normal and 3000 pushed, or 2000 and 4000 when the
// display has fewer than 480 lines or fewer than 16 colours. Id 1 on kEga thus gives 2001 and
// 4001. An id without a picture falls back to the bare base number, as id 9 does with 1000 and
// 3000, and as id 50 does on kEga.
INSTANTIATE_TEST_SUITE_P(
    Displays, ButtonFaceTest,
    testing::Values(FaceCase{"OkOnVga", kVga, 1, "zkctrl", 1001, "zkctrl", 3001, {65, 41}},
                    FaceCase{"CancelOnVga", kVga, 2, "zkctrl", 1002, "zkctrl", 3002, {65, 41}},
                    FaceCase{"NoOnVga", kVga, 7, "zkctrl", 1007, "zkctrl", 3007, {65, 41}},
                    FaceCase{"OkOnFewerThan480Lines", kEga, 1, "zkctrl", 2001, "zkctrl", 4001, {65, 32}},
                    FaceCase{"YesWithFewerThan16Colours", {768, 8}, 6, "zkctrl", 2006, "zkctrl", 4006, {65, 32}},
                    FaceCase{"ProgramPlayButton", {1080, 1 << 24}, 50, "kvpro", 1050, "kvpro", 3050, {18, 18}},
                    FaceCase{"ProgramTitleButton", kVga, 53, "kvpro", 1053, "kvpro", 3053, {34, 18}},
                    FaceCase{"ControlBarTempo", kVga, 34, "kvpro", 1034, "kvpro", 3034, {34, 34}},
                    FaceCase{"SongWindowRewind", kVga, 20, "kvpro", 1020, "kvpro", 3020, {26, 26}},
                    FaceCase{"IdWithoutPictureGetsGenericFace", kVga, 9, "zkctrl", 1000, "zkctrl", 3000, {65, 41}},
                    FaceCase{"ProgramHasNoLowResolutionSet", kEga, 50, "zkctrl", 2000, "zkctrl", 4000, {65, 32}}),
    [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, FocusedFaceIsTheNormalPicture) {
  kv::ZkButton* button = Make(1);
  button->setFocus();
  // If the focus was not gained, the picture check below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(button->State() & kv::ZK_FOCUSED);
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
  // another control takes the focus away
  QLineEdit other(&parent);
  other.show();
  other.setFocus();
  EXPECT_FALSE(button->State() & kv::ZK_FOCUSED);
}

// Forms make the button first and give it its id afterwards.
TEST_F(ButtonTest, AnotherControlIdPicksTheFacesAndTheSizeAgain) {
  // Made without the factory and without an id, so it starts with the generic face. Each later id
  // must replace both the face and the size while the corner stays at (10, 20).
  auto* button = new kv::ZkButton(&parent);
  button->move(10, 20);
  button->show();
  EXPECT_EQ(button->size(), QSize(65, 41));
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1000)));
  button->SetControlId(50);
  EXPECT_EQ(button->geometry(), QRect(10, 20, 18, 18));
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("kvpro", 1050)));
  // The Qt property must have the same effect as SetControlId, including the new choice of faces.
  button->setProperty("controlId", 1);
  EXPECT_EQ(kv::ControlId(button), 1);
  EXPECT_EQ(button->size(), QSize(65, 41));
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
}

// --- Mouse ---------------------------------------------------------------------------------------

TEST_F(ButtonTest, PressMoveOffReleaseSendsNothing) {
  kv::ZkButton* button = Make(1);
  // The button is 65 pixels wide, so x = 100 lies beyond its right edge.
  const QPoint inside(30, 20), outside(100, 20);
  kvtest::Press(button, inside);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 3001)));
  kvtest::Move(button, outside);
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
  kvtest::Release(button, outside);
  EXPECT_EQ(Commands(), 0u);
  // The three bits are tested together: one left set would disturb the next press.
  EXPECT_EQ(button->State() & (kv::ZK_TRACKING | kv::ZK_OUTSIDE | kv::ZK_PUSHED), 0);
  // the next press starts afresh
  kvtest::Press(button, inside);
  kvtest::Release(button, inside);
  EXPECT_EQ(Commands(), 1u);
}

TEST_F(ButtonTest, MovingBackOnBeforeReleaseClicksOnce) {
  kv::ZkButton* button = Make(1);
  kvtest::Press(button, {30, 20});
  // Leaving and coming back within one press must show the pushed face again and must not count as
  // a second click.
  kvtest::Move(button, {-5, 20});
  kvtest::Move(button, {31, 21});
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 3001)));
  kvtest::Release(button, {31, 21});
  ASSERT_EQ(Commands(), 1u);
  // A command carries both the sender's id and the notification code, and the two are taken apart
  // here.
  EXPECT_EQ(kv::CommandId(parent.commands[0]), 1);
  EXPECT_EQ(kv::CommandNotification(parent.commands[0]), kv::BN_CLICKED);
  EXPECT_EQ(button->State() & (kv::ZK_TRACKING | kv::ZK_OUTSIDE | kv::ZK_PUSHED), 0);
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
}

// The control bar's buttons have no tab stop: Tab passes them by, but a press still takes the focus.
TEST_F(ButtonTest, PressTakesTheFocusWithoutATabStop) {
  // Style 0 lacks WS_TABSTOP, which is what removes Tab from the focus policy.
  kv::ZkButton* button = Make(30, 0);
  EXPECT_FALSE(button->focusPolicy() & Qt::TabFocus);
  kvtest::Press(button, {5, 5});
  EXPECT_TRUE(button->hasFocus());
  EXPECT_TRUE(button->State() & kv::ZK_FOCUSED);
  kvtest::Release(button, {5, 5});
  EXPECT_EQ(Commands(), 1u);
}

// The frame pixel is not part of the button's inner rectangle: nothing starts there, and leaving
// through it counts as off the button.
TEST_F(ButtonTest, FrameIsNotInside) {
  kv::ZkButton* button = Make(2);
  // Column 0 is the left frame pixel; for a width of 65 the inner rectangle covers columns 1 to
  // 63.
  kvtest::Press(button, {0, 10});
  EXPECT_FALSE(button->State() & kv::ZK_TRACKING);
  kvtest::Release(button, {0, 10});
  kvtest::Press(button, {10, 10});
  // Column 64 is the right frame pixel: still on the widget, but already outside for the click.
  kvtest::Move(button, {64, 10});
  EXPECT_TRUE(button->State() & kv::ZK_OUTSIDE);
  kvtest::Release(button, {64, 10});
  EXPECT_EQ(Commands(), 0u);
}

TEST_F(ButtonTest, ReleaseOffTheButtonWithoutAReportedMoveSendsNothing) {
  kv::ZkButton* button = Make(1);
  kvtest::Press(button, {30, 20});
  // The release position has to be tested by itself, because no move told the button that the
  // pointer had left.
  kvtest::Release(button, {200, 150});
  EXPECT_EQ(Commands(), 0u);
}

// --- Space bar -----------------------------------------------------------------------------------

TEST_F(ButtonTest, SpaceDownAndUpSendsOneCommandEvenWhileTheKeyRepeats) {
  kv::ZkButton* button = Make(6);
  button->setFocus();
  kvtest::Key(button, QEvent::KeyPress);
  EXPECT_TRUE(button->IsPushed());
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 3006)));
  for (int i = 0; i < 3; ++i) {  // a held key: Qt reports auto-repeated release and press pairs
    kvtest::Key(button, QEvent::KeyRelease, true);
    kvtest::Key(button, QEvent::KeyPress, true);
  }
  // The repeated releases must not count as the key going up, otherwise three commands would be
  // here already.
  EXPECT_EQ(Commands(), 0u);
  kvtest::Key(button, QEvent::KeyRelease);
  ASSERT_EQ(Commands(), 1u);
  EXPECT_EQ(kv::CommandId(parent.commands[0]), 6);
  EXPECT_FALSE(button->IsPushed());
  kvtest::Key(button, QEvent::KeyRelease);  // a stray release clicks nothing
  EXPECT_EQ(Commands(), 1u);
}

TEST_F(ButtonTest, HoldingSpaceKeepsTheMouseFromTracking) {
  kv::ZkButton* button = Make(1);
  button->setFocus();
  kvtest::Key(button, QEvent::KeyPress);
  // The space bar already holds the button down, so the mouse press is ignored, and its release
  // must not send the command that belongs to the key.
  kvtest::Press(button, {30, 20});
  EXPECT_FALSE(button->State() & kv::ZK_TRACKING);
  kvtest::Release(button, {30, 20});
  EXPECT_EQ(Commands(), 0u);
  kvtest::Key(button, QEvent::KeyRelease);
  EXPECT_EQ(Commands(), 1u);
}

TEST_F(ButtonTest, MouseTrackingKeepsTheSpaceBarFromPushing) {
  kv::ZkButton* button = Make(1);
  kvtest::Press(button, {30, 20});
  // The reverse case: while the mouse is tracking, the key does not push the button. The final key
  // release therefore has nothing to finish, and the mouse was let go outside.
  kvtest::Key(button, QEvent::KeyPress);
  EXPECT_FALSE(button->IsPushed());
  kvtest::Move(button, {200, 20});
  kvtest::Release(button, {200, 20});
  kvtest::Key(button, QEvent::KeyRelease);
  EXPECT_EQ(Commands(), 0u);
}

TEST_F(ButtonTest, SpaceHeldWhenTheFocusLeavesLetsGoWithoutAClick) {
  kv::ZkButton* button = Make(1);
  QLineEdit other(&parent);
  other.show();
  button->setFocus();
  kvtest::Key(button, QEvent::KeyPress);
  // Losing the focus means the key release will go elsewhere, so the button has to come up by
  // itself, and without a command.
  other.setFocus();
  EXPECT_FALSE(button->IsPushed());
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
  EXPECT_EQ(Commands(), 0u);
}

// --- Default frame -------------------------------------------------------------------------------

TEST_F(ButtonTest, DefaultFrameFollowsTheStyleAndSetDefault) {
  // The buttons stand side by side without overlapping: the first covers x from 10 to 74, the
  // second starts at 100.
  kv::ZkButton* ok = Make(1, kv::WS_TABSTOP | kv::BS_DEFPUSHBUTTON, {"", 0, "", 0, 10, 10, 0, 0});
  kv::ZkButton* cancel = Make(2, kv::WS_TABSTOP, {"", 0, "", 0, 100, 10, 0, 0});
  EXPECT_TRUE(FrameIs(Shown(ok), qRgb(0, 0, 0)));
  EXPECT_TRUE(FrameIs(Shown(cancel), qRgb(255, 255, 255)));
  // The two codes differ in which bit is set, 0x10 for the default button and 0x20 for the other,
  // and so must follow the style like the frame does.
  EXPECT_EQ(ok->DialogCode(), 0x2010);
  EXPECT_EQ(cancel->DialogCode(), 0x2020);

  // the dialog manager moves the default to Cancel
  ok->SetDefault(false);
  cancel->SetDefault(true);
  EXPECT_TRUE(FrameIs(Shown(ok), qRgb(255, 255, 255)));
  EXPECT_TRUE(FrameIs(Shown(cancel), qRgb(0, 0, 0)));
  // SetDefault must also rewrite the button type in the low four bits of the style, not just the
  // drawn frame.
  EXPECT_EQ(kv::ControlStyle(cancel) & 0x0F, kv::BS_DEFPUSHBUTTON);
  EXPECT_EQ(kv::ControlStyle(ok) & 0x0F, kv::BS_PUSHBUTTON);
  // the face itself does not change with the frame
  EXPECT_TRUE(ShowsFace(Shown(cancel), Bitmap("zkctrl", 1002)));
}

// --- Disabled face -------------------------------------------------------------------------------

// The greyed face as the raster operation makes it: grey AND (checkerboard OR face), the
// checkerboard repeating from the button's corner.
QImage Greyed(const QImage& face) {
  // The checkerboard repeats every 8 pixels. The face starts at (1, 1) of the button, hence the +
  // 1: face pixel (0, 0) meets board pixel (1, 1), and (7, 0) meets (0, 1). Where the board is
  // white the result is plain grey 0xC0C0C0; where it is black the face shows through darkened, so
  // 0xFF0000 becomes 0xC00000.
  const QImage board = Bitmap("zkctrl", 100);
  QImage out(face.size(), QImage::Format_RGB32);
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x)
      out.setPixel(x, y, 0xFF000000u | (0xC0C0C0u & (board.pixel((x + 1) % 8, (y + 1) % 8) | face.pixel(x, y))));
  return out;
}

TEST_F(ButtonTest, DisabledButtonShowsTheCheckerboardFaceAndTakesNoInput) {
  kv::ZkButton* button = Make(1);
  const QImage face = Bitmap("zkctrl", 1001);
  button->setEnabled(false);
  EXPECT_TRUE(button->State() & kv::ZK_DISABLED);
  const QImage shown = Shown(button);
  EXPECT_TRUE(ShowsFace(shown, Greyed(face)));
  // Makes sure that greying changes the picture at all; otherwise the check before it could pass
  // with an untouched face.
  EXPECT_FALSE(ShowsFace(shown, face));

  kvtest::Press(button, {30, 20});
  kvtest::Release(button, {30, 20});
  kvtest::Key(button, QEvent::KeyPress);
  kvtest::Key(button, QEvent::KeyRelease);
  EXPECT_EQ(Commands(), 0u);

  button->setEnabled(true);
  EXPECT_FALSE(button->State() & kv::ZK_DISABLED);
  EXPECT_TRUE(ShowsFace(Shown(button), face));
}

TEST_F(ButtonTest, DisabledStyleGreysFromTheStart) {
  // The button is disabled by its style while it is being made, with no later setEnabled call, so
  // the state must be taken from the row.
  kv::ZkButton* button = Make(50, kv::WS_DISABLED);
  EXPECT_TRUE(button->State() & kv::ZK_DISABLED);
  EXPECT_TRUE(ShowsFace(Shown(button), Greyed(Bitmap("kvpro", 1050))));
}

TEST_F(ButtonTest, DisablingDuringAPressEndsItWithoutAClick) {
  kv::ZkButton* button = Make(1);
  kvtest::Press(button, {30, 20});
  button->setEnabled(false);
  // Enabling again must not resume the interrupted press: the release that follows finds no
  // tracking and sends nothing.
  button->setEnabled(true);
  EXPECT_EQ(button->State() & (kv::ZK_TRACKING | kv::ZK_PUSHED), 0);
  kvtest::Release(button, {30, 20});
  EXPECT_EQ(Commands(), 0u);
  EXPECT_TRUE(ShowsFace(Shown(button), Bitmap("zkctrl", 1001)));
}

// --- The class ----------------------------------------------------------------------------------

TEST_F(ButtonTest, TheClassNameIsMatchedWithoutRegardToCase) {
  EXPECT_TRUE(kv::IsControlClassRegistered(QStringLiteral("ZkCtrl")));
  const kv::ControlRow row{"", 7, "ZKCTRL", 0, 5, 5, 10, 10};
  QWidget* made = kv::CreateControl(&parent, row, 1, 1);
  EXPECT_NE(qobject_cast<kv::ZkButton*>(made), nullptr);
  // The lookup by id must return the same widget, which shows that the factory passed the row's id
  // on.
  EXPECT_EQ(kv::FindControl(&parent, 7), made);
}

}  // namespace
