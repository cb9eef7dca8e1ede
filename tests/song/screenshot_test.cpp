// Each tool window restored and grabbed: its controls at their places, and every text drawn
// whole, inside its control and clear of the others.
#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/frame_window.h"
#include "document/commands.h"
#include "document/project_file.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/window_messages.h"
#include "song/tool_window.h"
#include "tests/song/tool_window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// One control as the layout defines it. Positions and sizes are in layout units, which Check
// multiplies by the frame's unitX and unitY to get pixels.
struct Expected {
  int id;
  const char* text;  // nullptr: the text is filled in at run time
  int x, y, width, height;
  bool sizesItself = false;  // the picture buttons take the size of their picture
};

// The measure texts hold only for the song the test sets up: two entries filled leave 300 - 2 =
// 298 free.
const Expected kSong[] = {
    {116, nullptr, 12, 36, 78, 73},
    {117, nullptr, 109, 69, 73, 40},
    {1016, "Insert", 113, 21, 34, 10},
    {1017, "Delete", 150, 5, 34, 10},
    {1015, "Add", 113, 5, 34, 10},
    {108, "ClipCopy", 150, 21, 34, 10},
    {11000, "Song Vector:", 13, 25, 71, 8},
    {11001, "Pattern Selection:", 110, 60, 71, 8},
    {18, nullptr, 15, 5, 14, 13, true},
    {19, nullptr, 29, 5, 14, 13, true},
    {20, nullptr, 43, 5, 14, 13, true},
    {11002, "Filled Measures: 2", 110, 38, 71, 8},
    {11003, "Free  Measures: 298", 110, 44, 71, 8},
};

// The counts expect 100 patterns with exactly one window open, so the test must retrieve a pattern
// before checking this table.
const Expected kPatternList[] = {
    {111, nullptr, 7, 25, 98, 124},
    {112, "&Retrieve Pattern", 25, 155, 56, 14},
    {12000, "Patterns in use:", 7, 1, 71, 8},
    {12001, "Total Patterns in file:", 7, 7, 100, 8},
    {12002, "Free Patterns:", 7, 13, 71, 8},
    {11000, "1", 85, 1, 20, 8},
    {11001, "100", 85, 7, 20, 8},
    {11002, "0", 85, 13, 20, 8},
};

// The values in the right column come from the project file the test writes and views; change both
// together.
const Expected kLibrarian[] = {
    {2001, "&View File", 115, 26, 49, 14},
    {2002, "&Import", 115, 44, 49, 14},
    {2003, "&Audition", 115, 62, 49, 14},
    {2004, "&Stop Audit.", 115, 80, 49, 14},
    {2000, nullptr, 7, 19, 98, 155},
    {11000, "Division:", 115, 110, 25, 14},
    {11001, "Beat/measure:", 115, 118, 45, 14},
    {11002, "Total Patterns:", 115, 126, 55, 14},
    {11004, "Drum Kit:", 115, 134, 35, 14},
    {11003, "Tempo:", 115, 150, 25, 14},
    {12000, "16", 170, 110, 15, 14},
    {12001, "4", 170, 118, 15, 14},
    {12002, "100", 170, 126, 15, 10},
    {12004, "STANDARDKIT.KBR", 140, 134, 45, 14},
    {12003, "350", 170, 150, 15, 9},
};

class ScreenshotTest : public kvtest::ToolWindowFixture {
 protected:
  // With KV_SCREENSHOT_DIR set, the pictures go to that folder, which is created if needed;
  // otherwise they go to the test's temporary folder.
  std::string ShotFolder() {
    if (const char* kept = std::getenv("KV_SCREENSHOT_DIR")) {
      std::filesystem::create_directories(kept);
      return kept;
    }
    return dir.path();
  }

  // Where the control draws its text, in window coordinates: the text's own box as the
  // alignment places it.
  static QRect TextBox(const QWidget* control, const QString& text) {
    const QFontMetrics m(control->font());
    // The ampersand marks the shortcut letter and is not drawn, so counting it would make the box
    // too wide.
    const int w = m.horizontalAdvance(QString(text).remove('&'));
    const QRect r = control->geometry();
    if (qobject_cast<const QAbstractButton*>(control))
      return QRect(r.center().x() - w / 2, r.center().y() - m.height() / 2, w, m.height());
    Qt::Alignment align = Qt::AlignLeft;
    if (auto* label = qobject_cast<const QLabel*>(control)) align = label->alignment();
    // QRect::right() is the last pixel inside, hence the + 1. With left 85, width 20 and a text 6
    // wide, right() is 104 and the text starts at 99, ending on 104. A right-aligned text that is
    // too wide starts left of the control and so fails the containment check.
    const int x = align & Qt::AlignRight ? r.right() + 1 - w : r.left();
    return QRect(x, r.top(), w, m.height());
  }

  // Counts pixels with a gray value under 90, both edges of the box included. An empty box gives
  // 0, and points outside the image are skipped.
  static int DarkPixels(const QImage& image, const QRect& box) {
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 90) ++dark;
    return dark;
  }

  void Check(QWidget* window, std::span<const Expected> controls, const char* name) {
    SCOPED_TRACE(name);
    Restore(window);
    const LayoutUnits u = frame().units();
    const QImage shot = window->grab().toImage();
    // Saved before the controls are checked, so the picture exists even when a missing control
    // ends the check early.
    const QString file = QDir(QString::fromStdString(ShotFolder())).filePath(QString("%1.png").arg(name));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
    EXPECT_GE(ToolWindowFont(u).pixelSize(), 9) << "a text too small to read";

    std::vector<std::pair<int, QRect>> texts;
    for (const Expected& e : controls) {
      QWidget* c = FindControl(window, e.id);
      // A failed ASSERT leaves only Check; the calling test goes on with its next window.
      ASSERT_NE(c, nullptr) << e.id;
      const QRect place(e.x * u.unitX, e.y * u.unitY, e.width * u.unitX, e.height * u.unitY);
      // For these buttons only the top left corner is compared, since their size follows the
      // picture and not the table.
      if (e.sizesItself)
        EXPECT_EQ(c->pos(), place.topLeft()) << e.id;
      else
        ExpectAtPlace(c, place);
      EXPECT_TRUE(window->rect().contains(c->geometry())) << e.id << " lies outside the window";
      if (!e.text) continue;
      EXPECT_EQ(ControlText(window, e.id), e.text);
      const QRect box = TextBox(c, e.text);
      // An edit field can scroll its text, so the width is compared instead, with 4 pixels kept
      // free. Its text is left out of the overlap check.
      if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        EXPECT_LE(QFontMetrics(c->font()).horizontalAdvance(e.text), edit->width() - 4) << e.id;
      } else {
        // The whole text within the control: nothing is cut off.
        EXPECT_TRUE(c->geometry().contains(box)) << e.id << " text " << e.text << " is cut";
        texts.emplace_back(e.id, box);
      }
      // Clipping the box to the control keeps a neighbour's text from counting as this one's.
      EXPECT_GT(DarkPixels(shot, box.intersected(c->geometry())), 8) << e.id << " shows no text";
    }
    // Each pair is compared once. Boxes that merely touch pass, because intersects needs at least
    // one shared pixel.
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
            << "the texts of " << texts[i].first << " and " << texts[j].first << " overlap";
  }

  // A member, so the folder serves both the pictures and the project file for the whole test.
  kvtest::TempDir dir;
};

TEST_F(ScreenshotTest, EachToolWindowShowsItsControlsAtTheirPlacesWithReadableTexts) {
  // Starts at 1 because the fixture already has one pattern; 99 more fill all 100 slots.
  for (int i = 1; i < kMaxPatterns; ++i) frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::CloseAllPatterns);
  frame().DispatchCommand(cmd::FirstMdiChild);
  doc().SetTitle(0, "Intro");
  doc().SetTitle(1, "Straight groove");
  // Song entries are pattern numbers from 1, with 0 for unused: 1 is pattern index 0, "Intro".
  doc().songVector[0] = 1;
  doc().songVector[1] = 2;
  Check(frame().songWindow, kSong, "song");
  SelectRow(song()->positionList(), 1);
  EXPECT_EQ(Rows(song()->positionList()), (QStringList{"\t  1.Intro", "\t  2.Straight groove"}));

  // One pattern window, the other 99 only listed.
  Restore(patternList());
  SelectRow(patternList()->list(), 0);
  Click(patternList(), kPatListRetrieve);
  Check(frame().patternListWindow, kPatternList, "pattern_list");

  // The widest values a library shows: 16 divisions, 100 patterns, a kit name of 15 characters.
  auto file = std::make_unique<Document>();
  file->divisionsPerBeat = 16;
  file->beatsPerMeasure = 4;
  file->tempo = 350;
  file->SetKitName("STANDARDKIT.KBR");
  file->patternCount = kMaxPatterns;
  for (int p = 0; p < kMaxPatterns; ++p) {
    // Patterns without hits are not saved, so each gets one; otherwise the viewed file would not
    // show a total of 100.
    file->store.Set(p, 0, 0, 127);
    file->SetTitle(p, "Pattern title 1234");
  }
  const std::string path = dir.File("wide.kvp");
  ASSERT_TRUE(WriteProjectFile(path, *file));
  // The answer is queued before the command, which takes it in place of a user's choice in the
  // file dialog.
  PushFileDialogAnswer(QString::fromStdString(path));
  SendCommand(frame().librarianWindow, kLibViewFile);
  Check(frame().librarianWindow, kLibrarian, "librarian");
}

}  // namespace
}  // namespace kv
