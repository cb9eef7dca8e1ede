// The editor as the screen shows it, on a light and on a dark desktop, at the scale factor and font
// size this run was started with (QT_SCALE_FACTOR, QT_FONT_DPI): every pixel is read back from the
// top-level window's own picture, where child windows stand at fractional device pixels.
// With KV_LOOK_SHOTS set, every picture examined is also saved there, KV_LOOK_CASE naming the run.
#include <cmath>
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

#include "app/control_bar.h"
#include "buttons/zk_button.h"
#include "document/commands.h"
#include "pattern/grid_layout.h"
#include "pattern/pattern_window.h"
#include "platform/classic_look.h"
#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/pictures.h"
#include "song/tool_window.h"
#include "tests/frame/frame_fixture.h"
#include "tests/look/rendered_look.h"

namespace kv {
namespace {

using kvtest::InkContrast;
using kvtest::PixelsOtherThan;

enum class Desktop { Light, Dark };

// A dark desktop as Fusion users set it.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Light, QColor(80, 80, 80));
  p.setColor(QPalette::Midlight, QColor(66, 66, 66));
  p.setColor(QPalette::Mid, QColor(40, 40, 40));
  p.setColor(QPalette::Dark, QColor(25, 25, 25));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

// The fills by loudness: none, up to 30, 60, 90 and above.
struct Fill {
  std::uint8_t loudness;
  QRgb rgb;
};
constexpr Fill kFills[] = {{0, 0xC0C0C0}, {30, 0xFFFFFF}, {60, 0xFFBFBE}, {90, 0xFF8080}, {127, 0xFF0000}};
constexpr QRgb kBlack = 0x000000;
// An X server on a busy machine may take its time to show a window.
constexpr int kExposeTimeoutMs = 30000;
// A text reads when its ink is this many grey levels off its background.
constexpr int kReadable = 100;

// What of a control a person sees: a label's text or icon, all of any other control. The bar's
// table gives some labels boxes wider than their texts, which may overlap a neighbour's box.
QRect ShownPart(const QWidget* c) {
  if (const auto* label = qobject_cast<const QLabel*>(c)) {
    if (!label->pixmap().isNull()) return QRect(QPoint(), label->pixmap().deviceIndependentSize().toSize());
    if (!label->text().isEmpty() && label->frameShape() == QFrame::NoFrame) {
      const QFontMetrics m(label->font());
      const QSize text(m.horizontalAdvance(label->text()), m.height());
      return QStyle::alignedRect(Qt::LeftToRight, label->alignment(), text, label->contentsRect());
    }
  }
  return c->rect();
}

class LookTest : public kvtest::FrameFixture, public testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(GetParam() == Desktop::Dark ? DarkPalette() : QApplication::style()->standardPalette());
    FrameFixture::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame(), kExposeTimeoutMs));
  }
  void TearDown() override {
    FrameFixture::TearDown();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  static double Ratio(const QWidget* w) { return w->devicePixelRatioF(); }
  static int LineWeight(const QWidget* w) { return std::max(1, static_cast<int>(std::lround(Ratio(w)))); }

  // The window `w` belongs to, as the screen holds it, in device pixels.
  QImage Shown(QWidget* w, const char* name) {
    QWidget* top = w->window();
    QTest::qWait(50);
    QApplication::processEvents();
    // On an X server the server's own pixels; offscreen, whose screen grabs cut a scaled window to
    // its size in pixels, the window painted whole as its backing store holds it.
    const QPixmap picture = QGuiApplication::platformName() == QLatin1String("offscreen")
                                ? top->grab()
                                : top->screen()->grabWindow(top->winId(), 0, 0, top->width(), top->height());
    QImage shot = picture.toImage().convertToFormat(QImage::Format_RGB32);
    Save(shot, name);
    return shot;
  }

  // A rectangle of `w` in the device pixels of its top-level window's picture.
  static QRect DeviceRect(const QWidget* w, const QRect& logical) {
    const QPointF topLeft = w->mapTo(w->window(), logical.topLeft());
    const double r = Ratio(w);
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    return QRect(QPoint(px(topLeft.x() * r), px(topLeft.y() * r)),
                 QPoint(px((topLeft.x() + logical.width()) * r) - 1, px((topLeft.y() + logical.height()) * r) - 1));
  }

  // On an X server the whole screen, title bars and all; offscreen the window's picture.
  static void Save(const QImage& shot, const char* name) {
    const char* folder = std::getenv("KV_LOOK_SHOTS");
    if (!folder) return;
    QDir().mkpath(folder);
    const char* run = std::getenv("KV_LOOK_CASE");
    const QString file = QDir(folder).filePath(QStringLiteral("%1-%2-%3.png")
                                                   .arg(run ? run : "scale-1")
                                                   .arg(GetParam() == Desktop::Dark ? "dark" : "light")
                                                   .arg(name));
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    const QImage saved = offscreen ? shot : QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(saved.save(file)) << file.toStdString();
  }

  // The picture button shows the drawn set for this screen pixel for pixel, when there is one.
  void ExpectFaceAsDrawn(const QImage& shot, ZkButton* button, const QString& module) {
    const double needed = Ratio(button) * PictureScale();
    for (const PictureSet& set : kPictureSets) {
      if (std::abs(set.ratio - needed) > 1e-9) continue;
      const int number = 1000 + button->Id();
      QImage drawn(QStringLiteral(":/%1/bitmaps/%2%3.png").arg(module).arg(number).arg(set.suffix));
      ASSERT_FALSE(drawn.isNull()) << number << set.suffix;
      drawn = drawn.convertToFormat(QImage::Format_RGB32);
      const QPoint corner = DeviceRect(button, button->rect()).topLeft() + QPoint(1, 1) * LineWeight(button);
      int differ = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
          if ((shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF)) ++differ;
      EXPECT_EQ(differ, 0) << "button " << button->Id() << " is not shown as drawn at " << set.suffix;
    }
  }

  // Every text of `window`'s labels and buttons stands out from its background and fits its control.
  void ExpectReadableTexts(QWidget* window, const QImage& shot) {
    for (auto* label : window->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisible()) continue;
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_GE(InkContrast(shot, DeviceRect(label, label->rect())), kReadable);
      const QFontMetrics m(label->font());
      EXPECT_LE(m.horizontalAdvance(QString(label->text()).remove(QLatin1Char('&'))), label->width());
    }
    for (auto* button : window->findChildren<QAbstractButton*>()) {
      if (button->text().isEmpty() || !button->isVisible()) continue;
      SCOPED_TRACE(button->text().toStdString());
      EXPECT_GE(InkContrast(shot, DeviceRect(button, button->rect())), kReadable);
      const QFontMetrics m(button->font());
      const int text = m.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
      if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        EXPECT_LE(text, radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width());
      } else {
        EXPECT_LE(text, button->width() - 4);
      }
    }
  }
};

TEST_P(LookTest, TheGridShowsEveryLineInOneWeightAndEveryFillInsideItsLines) {
  PatternWindow* w = patternWindow(0);
  for (int line = 0; line < kLines; ++line)
    for (int step = 0; step < kMaxSteps; ++step) doc().store.Set(0, line, step, kFills[(line + 2 * step) % 5].loudness);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  struct Shape {
    const char* name;
    QSize size;  // of the MDI child, empty: as it opens
  };
  // As the window opens, and tall and narrow as Tile leaves it beside many others.
  for (const Shape& shape : {Shape{"pattern", QSize()}, Shape{"pattern-narrow", QSize(420, 900)}}) {
    SCOPED_TRACE(shape.name);
    if (!shape.size.isEmpty()) sub->resize(shape.size.boundedTo(frame().mdiClient()->size()));
    w->update();
    const QImage shot = Shown(w, shape.name);
    const GridLayout g = w->ComputeLayout();
    ASSERT_GT(g.cellWidth, 0);
    EXPECT_LE(g.gridLeft, w->width() / 3) << "the names take the grid's room";
    const int weight = LineWeight(w);
    const QRect grid = DeviceRect(w, QRect(g.gridLeft, g.gridTop, g.GridWidth() + 1, g.GridHeight() + 1));
    const kvtest::FoundLines found = kvtest::FindBlackLines(shot, grid.adjusted(-3, -3, 3, 3));
    const int d = g.divisions;
    ASSERT_EQ(found.columns.size(), static_cast<std::size_t>(g.beats * (d + 1))) << "vertical lines";
    ASSERT_EQ(found.rows.size(), 26u) << "horizontal lines";
    for (const auto* runs : {&found.columns, &found.rows})
      for (const kvtest::LineRun& run : *runs) EXPECT_EQ(run.width, weight) << "a line at " << run.start;
    const int top = found.rows.front().start, bottom = found.rows.back().End();
    for (const kvtest::LineRun& column : found.columns)
      EXPECT_EQ(PixelsOtherThan(shot, QRect(column.start, top, column.width, bottom - top), kBlack), 0)
          << "the line at " << column.start << " is broken";
    for (int line = 0; line < kLines; ++line)
      for (int step = 0; step < g.Steps(); ++step) {
        const kvtest::LineRun& left = found.columns[static_cast<std::size_t>(step / d * (d + 1) + step % d)];
        const kvtest::LineRun& right = found.columns[static_cast<std::size_t>(step / d * (d + 1) + step % d + 1)];
        const kvtest::LineRun& above = found.rows[static_cast<std::size_t>(line)];
        const kvtest::LineRun& below = found.rows[static_cast<std::size_t>(line + 1)];
        const QRect inside(left.End(), above.End(), right.start - left.End(), below.start - above.End());
        ASSERT_FALSE(inside.isEmpty()) << line << "/" << step;
        EXPECT_EQ(PixelsOtherThan(shot, inside, kFills[(line + 2 * step) % 5].rgb), 0)
            << "cell " << line << "/" << step << " is not filled exactly inside its lines";
      }
  }
}

TEST_P(LookTest, TheControlBarsControlsFitWithoutOverlapAndTheirTextsStandOut) {
  ControlBar* bar = frame().controlBar();
  const int ids[] = {30,    32,    33,    34,   31,   10001, 10002, 10003, 10004, 10000,
                     11000, 11001, 11002, 1005, 1500, 130,   160,   190,   127};
  std::vector<std::pair<int, QRect>> placed;
  const QRect inside(0, 1, bar->width(), bar->height() - 2);  // within the border's lines
  for (int id : ids) {
    QWidget* c = FindControl(bar, id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_TRUE(inside.contains(QRect(c->mapTo(bar, QPoint(0, 0)), c->size()))) << id << " is cut by the bar's edge";
    const QRect r = ShownPart(c).translated(c->mapTo(bar, QPoint(0, 0)));
    for (const auto& [other, rect] : placed) EXPECT_FALSE(r.intersects(rect)) << id << " overlaps " << other;
    placed.emplace_back(id, r);
    if (auto* label = qobject_cast<QLabel*>(c); label && !label->text().isEmpty()) {
      EXPECT_LE(QFontMetrics(label->font()).height(), label->height()) << id << " cuts its text";
    }
    if (auto* icon = qobject_cast<QLabel*>(c); icon && id == kPlayIndicator) {
      const QSize picture = icon->pixmap().deviceIndependentSize().toSize();
      EXPECT_TRUE(picture.width() <= icon->width() && picture.height() <= icon->height()) << "the play icon is cut";
    }
  }
  auto* channels = qobject_cast<QComboBox*>(FindControl(bar, kChannelList));
  const int field = channels->width() - (channels->height() - 2) - 2;
  EXPECT_LE(QFontMetrics(channels->font()).horizontalAdvance("16") + 4, field) << "the channel number is cut";
  const QFontMetrics bold(FindControl(bar, 10001)->font());
  EXPECT_GE(bold.height(), QFontMetrics(QApplication::font()).height() * 6 / 10) << "the bar's texts keep a tiny font";

  SetChecked(bar, 160, true);
  const QImage shot = Shown(bar, "bar");
  EXPECT_EQ(shot.pixel(DeviceRect(bar, QRect(bar->width() - 8, bar->height() / 2, 1, 1)).topLeft()) & 0xFFFFFF,
            kClassicGrey.rgb() & 0xFFFFFF)
      << "the bar lost its classic face";
  ExpectReadableTexts(bar, shot);
  // The indicator of a chosen loudness is dotted, the others are white.
  for (int id : {130, 160, 190, 127}) {
    auto* radio = qobject_cast<QRadioButton*>(FindControl(bar, id));
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    const int grey = qGray(shot.pixel(DeviceRect(radio, QRect(indicator.center(), QSize(1, 1))).topLeft()));
    if (radio->isChecked())
      EXPECT_LT(grey, 100) << id << " is chosen but looks empty";
    else
      EXPECT_GT(grey, 200) << id << " is not chosen but looks filled";
  }
  for (int id : {30, 31, 32, 33, 34}) ExpectFaceAsDrawn(shot, qobject_cast<ZkButton*>(FindControl(bar, id)), "kvpro");
  for (int id : {cmd::Title, cmd::Play, cmd::Record, cmd::Stop})
    ExpectFaceAsDrawn(shot, qobject_cast<ZkButton*>(FindControl(patternWindow(0), id)), "kvpro");
}

TEST_P(LookTest, ToolWindowsKeepTheirLookAndTheirTextsFollowTheSystemFont) {
  struct Tool {
    const char* name;
    QWidget* window;
  };
  const int systemFont = QFontMetrics(QApplication::font()).height();
  for (const Tool& tool : {Tool{"song", frame().songWindow}, Tool{"pattern-list", frame().patternListWindow},
                           Tool{"librarian", frame().librarianWindow}, Tool{"kit", frame().kitWindow}}) {
    SCOPED_TRACE(tool.name);
    BringUpToolWindow(frame(), tool.window);
    const QImage shot = Shown(tool.window, tool.name);
    const QRect corner = DeviceRect(tool.window, QRect(tool.window->width() - 4, tool.window->height() - 4, 1, 1));
    EXPECT_EQ(shot.pixel(corner.topLeft()) & 0xFFFFFF, kClassicWorkspace.rgb() & 0xFFFFFF) << "the workspace grey";
    ExpectReadableTexts(tool.window, shot);
    for (auto* label : tool.window->findChildren<QLabel*>())
      EXPECT_GE(QFontMetrics(label->font()).height(), systemFont * 6 / 10)
          << label->text().toStdString() << " keeps a fixed small font";
    for (auto* list : tool.window->findChildren<QListWidget*>()) {
      if (list->count() == 0) continue;
      EXPECT_EQ(list->viewport()->height() % list->visualItemRect(list->item(0)).height(), 0) << "a list cuts a row";
    }
  }
  // All four side by side, in rows as the workspace's width allows, for a person to look at.
  QPoint at(0, 0);
  int rowHeight = 0;
  for (QWidget* window : {frame().kitWindow, frame().songWindow, frame().patternListWindow, frame().librarianWindow}) {
    QMdiSubWindow* sub = ToolSubWindowOf(window);
    if (at.x() > 0 && at.x() + sub->width() > frame().mdiClient()->width()) at = QPoint(0, at.y() + rowHeight);
    sub->move(at);
    at.rx() += sub->width();
    rowHeight = std::max(rowHeight, sub->height());
  }
  Shown(&frame(), "tools");
}

TEST_P(LookTest, TemplateDialogsKeepTheClassicFaceTheirPicturesWereDrawnFor) {
  bool shown = false;
  PushDialogAction([&](TemplateDialog& d) {
    shown = QTest::qWaitForWindowExposed(&d, kExposeTimeoutMs);
    const QImage shot = Shown(&d, "dialog-time-base");
    EXPECT_EQ(shot.pixel(DeviceRect(&d, QRect(2, 2, 1, 1)).topLeft()) & 0xFFFFFF, kClassicGrey.rgb() & 0xFFFFFF);
    ExpectReadableTexts(&d, shot);
    for (int id : {1, 2}) ExpectFaceAsDrawn(shot, qobject_cast<ZkButton*>(d.Item(id)), "zkctrl");
    d.Command(2);
  });
  frame().DispatchCommand(cmd::TimeBase);
  EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LookTest, testing::Values(Desktop::Light, Desktop::Dark),
                         [](const testing::TestParamInfo<Desktop>& info) {
                           return std::string(info.param == Desktop::Dark ? "Dark" : "Light");
                         });

}  // namespace
}  // namespace kv
