#include <algorithm>

#include <QMdiSubWindow>
#include <QTest>

#include "app/control_bar.h"
#include "app/frame_window.h"
#include "document/commands.h"
#include "engine/engine_api.h"
#include "pattern/pattern_window.h"
#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "song/song_edit.h"
#include "song/tool_window.h"
#include "tests/song/tool_window_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

using SongWindowTest = kvtest::ToolWindowFixture;

std::vector<int> SongOf(const Document& doc) {
  std::vector<int> song;
  for (int i = 0; i < SongLength(doc); ++i) song.push_back(doc.songVector[i]);
  return song;
}

TEST_F(SongWindowTest, TheThreeToolWindowsStartMinimizedAndOpenAtTheirPlaces) {
  const LayoutUnits u = frame().units();
  const QRect client = frame().mdiClientScreenRect;
  struct Case {
    QWidget* window;
    const char* windowClass;
    const char* title;
    QRect restored;
  };
  const int songWidth = 190 * u.unitX, listWidth = 121 * u.unitX, librarianWidth = 193 * u.unitX;
  // Each at its place the first time it is restored, unless that covers a tool window open then:
  // the drum kit window first, then these in order. Moved, it stays in the client and covers less of
  // them (none, where the client has the room).
  Restore(frame().kitWindow);
  std::vector<QRect> open{ToolSubWindowOf(frame().kitWindow)->geometry()};
  const QRect area = frame().mdiClient()->viewport()->rect();
  const Case cases[] = {
      {frame().songWindow, "Song", "Song",
       QRect(client.x() + client.width() - songWidth - 5, 0, songWidth, 130 * u.unitY)},
      {frame().patternListWindow, "PatList", "Pattern List",
       QRect(client.x() + 10, (client.y() + client.height()) / 8, listWidth, 188 * u.unitY)},
      {frame().librarianWindow, "Librarian", "Librarian: <no file>",
       QRect((client.x() + client.width()) / 2 - librarianWidth / 2, 10, librarianWidth, 188 * u.unitY)},
  };
  const auto covered = [&open](QRect r) {
    int pixels = 0;
    for (const QRect& b : open) pixels += (b & r).width() * (b & r).height();
    return pixels;
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.window, nullptr) << c.title;
    QMdiSubWindow* sub = ToolSubWindowOf(c.window);
    ASSERT_NE(sub, nullptr) << c.title;
    EXPECT_EQ(WindowClassOf(c.window), c.windowClass);
    EXPECT_TRUE(sub->isMinimized()) << c.title;
    EXPECT_EQ(sub->windowTitle(), c.title);
    Restore(c.window);
    EXPECT_FALSE(sub->isMinimized()) << c.title;
    // No smaller than what shows all its controls, and inside the client.
    QRect wanted(c.restored.topLeft(), c.restored.size().expandedTo(sub->minimumSizeHint()));
    wanted.moveTopLeft(QPoint(std::clamp(wanted.x(), 0, std::max(0, area.width() - wanted.width())),
                              std::clamp(wanted.y(), 0, std::max(0, area.height() - wanted.height()))));
    EXPECT_EQ(sub->size(), wanted.size()) << c.title;
    if (covered(wanted) == 0)
      EXPECT_EQ(sub->geometry(), wanted) << c.title;
    else
      EXPECT_LE(covered(sub->geometry()), covered(wanted)) << c.title;
    open.push_back(sub->geometry());
  }
  for (const Case& c : cases) {
    // Closing only minimizes: the window and its contents stay for the life of the frame.
    QMdiSubWindow* sub = ToolSubWindowOf(c.window);
    sub->close();
    QTest::qWait(5);
    EXPECT_TRUE(sub->isMinimized()) << c.title;
    EXPECT_EQ(ToolSubWindowOf(c.window), sub) << c.title;
  }
  // The pattern window of pattern 1 is still the one in front.
  EXPECT_EQ(patternWindow(0)->parentWidget()->pos(), QPoint(0, 0));
}

TEST_F(SongWindowTest, ASongBuiltWithAddInsertAndDeleteIsTheSongVectorAndSurvivesSaveAndOpen) {
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  doc().SetTitle(0, "Intro");
  doc().SetTitle(1, "Verse");
  doc().SetTitle(2, "Fill");
  for (int p = 0; p < 3; ++p) doc().store.Set(p, p, 0, 127);  // patterns without hits are not saved
  Restore(song());
  SongWindow* w = song();
  EXPECT_EQ(Rows(w->patternList()), (QStringList{"<Intro>", "<Verse>", "<Fill>"}));
  EXPECT_EQ(ControlText(w, kSongFilledMeasures), "Filled Measures: 0");
  EXPECT_EQ(ControlText(w, kSongFreeMeasures), "Free  Measures: 300");

  // Add pattern 2 twice, pattern 3 once; insert pattern 1 after the first; delete the third.
  SelectRow(w->patternList(), 1);
  Click(w, kSongAdd);
  Click(w, kSongAdd);
  SelectRow(w->patternList(), 2);
  Click(w, kSongAdd);
  EXPECT_EQ(SelectedRow(w->positionList()), 2) << "the new last row is selected";
  EXPECT_EQ(SelectedRow(w->patternList()), 2) << "and the pattern stays chosen";
  SelectRow(w->patternList(), 0);
  SelectRow(w->positionList(), 0);
  Click(w, kSongInsert);
  EXPECT_EQ(SelectedRow(w->positionList()), 1);
  SelectRow(w->positionList(), 2);
  Click(w, kSongDelete);
  EXPECT_EQ(SongOf(doc()), (std::vector<int>{2, 1, 3}));
  EXPECT_TRUE(doc().modified);
  EXPECT_EQ(Rows(w->positionList()), (QStringList{"\t  1.Verse", "\t  2.Intro", "\t  3.Fill"}));
  EXPECT_EQ(ControlText(w, kSongFilledMeasures), "Filled Measures: 3");
  EXPECT_EQ(ControlText(w, kSongFreeMeasures), "Free  Measures: 297");
  EXPECT_EQ(w->songLastIndex(), 2);

  kvtest::TempDir dir;
  const QString file = QString::fromStdString(dir.File("song.kvp"));
  PushFileDialogAnswer(file);
  frame().DispatchCommand(cmd::FileSaveAs);
  ASSERT_FALSE(doc().modified);
  frame().DispatchCommand(cmd::FileNew);
  EXPECT_EQ(SongLength(doc()), 0);
  PushFileDialogAnswer(file);
  frame().DispatchCommand(cmd::FileOpen);
  EXPECT_EQ(SongOf(doc()), (std::vector<int>{2, 1, 3}));
  Restore(song());
  EXPECT_EQ(Rows(w->positionList()), (QStringList{"\t  1.Verse", "\t  2.Intro", "\t  3.Fill"}));
}

TEST_F(SongWindowTest, AnEmptySongCannotBePlayedAndDeleteDoesNothing) {
  Restore(song());
  ClearShownMessageBoxes();
  Click(song(), kSongPlay);
  Click(song(), kSongDelete);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "No SONG vector is set up!");
  EXPECT_FALSE(doc().playbackOn);
  EXPECT_FALSE(doc().songModeOn);
  EXPECT_FALSE(doc().modified);
}

TEST_F(SongWindowTest, AddAndInsertWithAnEmptyPatternListDoNothingAndSayNothing) {
  doc().patternCount = 0;  // as after a purge that found no pattern with hits
  Restore(song());
  ASSERT_EQ(song()->patternList()->count(), 0);
  ClearShownMessageBoxes();
  Click(song(), kSongAdd);
  Click(song(), kSongInsert);
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_EQ(SongLength(doc()), 0);
  EXPECT_FALSE(doc().modified);
}

TEST_F(SongWindowTest, AFullSongRefusesAddAndInsertWithMessage19) {
  for (int i = 0; i < kSongEntries; ++i) doc().songVector[i] = 1;
  Restore(song());
  EXPECT_EQ(ControlText(song(), kSongFreeMeasures), "Free  Measures: 0");
  ClearShownMessageBoxes();
  Click(song(), kSongAdd);
  Click(song(), kSongInsert);
  ASSERT_EQ(ShownMessageBoxes().size(), 2u);
  for (const auto& box : ShownMessageBoxes()) EXPECT_EQ(box.text, "No more room for another measure.");
  EXPECT_EQ(SongLength(doc()), kSongEntries);
}

TEST_F(SongWindowTest, DeletingTheLastPositionLeavesNoSelectionAndBackToStartSelectsTheFirst) {
  doc().songVector[0] = 1;
  doc().songVector[1] = 1;
  Restore(song());
  SelectRow(song()->positionList(), 1);
  Click(song(), kSongDelete);
  EXPECT_EQ(SelectedRow(song()->positionList()), -1);
  doc().modified = false;
  Click(song(), kSongDelete);
  EXPECT_EQ(SongLength(doc()), 1);
  EXPECT_FALSE(doc().modified);
  Click(song(), kSongBackToStart);
  EXPECT_EQ(SelectedRow(song()->positionList()), 0);
}

TEST_F(SongWindowTest, ClipCopyAsksTheFrameToCopyTheSong) {
  struct Spy : QObject {
    std::vector<int> commands;
    bool eventFilter(QObject*, QEvent* e) override {
      if (const WindowMessage* m = AsWindowMessage(e); m && m->message == WM_COMMAND) commands.push_back(CommandId(*m));
      return false;
    }
  } spy;
  frame().installEventFilter(&spy);
  Restore(song());
  Click(song(), kSongClipCopy);
  QTest::qWait(10);
  frame().removeEventFilter(&spy);
  EXPECT_EQ(spy.commands, std::vector<int>{cmd::CopySong});
}

TEST_F(SongWindowTest, EachSongStepMovesTheSelectionOneRowDown) {
  for (int i = 0; i < 3; ++i) doc().songVector[i] = 1;
  Restore(song());
  SendWindowMessage(song(), WMU_SONG_STEP);
  EXPECT_EQ(song()->songPlayEntry(), 1);
  EXPECT_EQ(SelectedRow(song()->positionList()), 1);
  SendWindowMessage(song(), WMU_SONG_STEP);
  SendWindowMessage(song(), WMU_SONG_STEP);
  EXPECT_EQ(SelectedRow(song()->positionList()), -1) << "past the last row nothing is selected";
}

// Song play through the engine's loopback output: the selection follows the measures and the
// playback ends by itself after the last position.
TEST_F(SongWindowTest, SongPlayFromAChosenPositionFollowsThePlaybackAndStopsAfterTheLast) {
  struct Case {
    const char* name;
    int divisions, beats;
    std::vector<int> song;
    int selectedRow;  // -1: none selected
    int firstPlayed;  // the position the engine starts at
  };
  // Each at its place, unless that would cover a tool window made before it: the drum kit window
  // first, then these in order. Moved, it stays in the client and covers less of them (none, where
  // the client has the room).
  Restore(frame().kitWindow);
  std::vector<QRect> before{ToolSubWindowOf(frame().kitWindow)->geometry()};
  const Case cases[] = {
      {"3/4 from the second position", 4, 3, {1, 2, 3, 1}, 1, 1},
      {"4/4 from the first position", 2, 4, {2, 1, 3}, 0, 0},
      {"4/4 with no position selected starts at the first", 4, 4, {3, 1}, -1, 0},
  };
  frame().DispatchCommand(cmd::NewPattern);
  frame().DispatchCommand(cmd::NewPattern);
  // Pattern p sounds the key of line p, once, at the start of its measure.
  for (int p = 0; p < 3; ++p) doc().store.Set(p, p, 0, 100);
  doc().tempo = 350;

  struct StepSpy : QObject {
    SongWindow* window = nullptr;
    ControlBar* bar = nullptr;
    std::vector<int> entries;       // the position each step selects
    std::vector<QString> patterns;  // the control bar's pattern field at that moment
    bool eventFilter(QObject*, QEvent* e) override {
      if (const WindowMessage* m = AsWindowMessage(e); m && m->message == WMU_SONG_STEP) {
        entries.push_back(window->songPlayEntry() + 1);
        patterns.push_back(ControlText(bar, kPatternField));
      }
      return false;
    }
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc().divisionsPerBeat = static_cast<std::int16_t>(c.divisions);
    doc().beatsPerMeasure = static_cast<std::int16_t>(c.beats);
    doc().songVector.fill(0);
    for (std::size_t i = 0; i < c.song.size(); ++i) doc().songVector[i] = static_cast<std::uint8_t>(c.song[i]);
    Restore(song());
    SelectRow(song()->positionList(), c.selectedRow);
    StepSpy spy;
    spy.window = song();
    spy.bar = frame().controlBar();
    song()->installEventFilter(&spy);
    ClearLoopbackOutputLog();

    Click(song(), kSongPlay);
    ASSERT_TRUE(doc().playbackOn);
    EXPECT_TRUE(doc().songModeOn);
    ASSERT_TRUE(WaitForPlaybackEnd());
    song()->removeEventFilter(&spy);
    EXPECT_FALSE(doc().songModeOn);

    std::vector<int> expectedKeys, expectedEntries;
    std::vector<QString> expectedPatterns;
    for (std::size_t i = c.firstPlayed; i < c.song.size(); ++i) {
      expectedKeys.push_back(doc().kit.Key(c.song[i] - 1));
      if (static_cast<int>(i) > c.firstPlayed) {
        expectedEntries.push_back(static_cast<int>(i));
        expectedPatterns.push_back(QString::number(c.song[i]));
      }
    }
    EXPECT_EQ(NoteOnKeys(), expectedKeys);
    // One All Notes Off per tick: every measure played whole, and not one tick more.
    int ticks = 0;
    for (const auto& m : LoopbackOutputLog()) ticks += (m.message.bytes[0] & 0xF0) == 0xB0;
    EXPECT_EQ(ticks, static_cast<int>(c.song.size() - c.firstPlayed) * c.divisions * c.beats);
    EXPECT_EQ(spy.entries, expectedEntries);
    EXPECT_EQ(spy.patterns, expectedPatterns);
    EXPECT_EQ(SelectedRow(song()->positionList()), static_cast<int>(c.song.size()) - 1);
  }
}

TEST_F(SongWindowTest, StopEndsTheSongAndKeepsTheSelection) {
  for (int i = 0; i < 20; ++i) doc().songVector[i] = 1;
  doc().store.Set(0, 0, 0, 100);
  doc().tempo = 120;
  Restore(song());
  SelectRow(song()->positionList(), 4);
  Click(song(), kSongPlay);
  ASSERT_TRUE(doc().playbackOn);
  EXPECT_EQ(song()->songPlayEntry(), 4);
  // A second Play while the song runs changes nothing the engine reads.
  SelectRow(song()->positionList(), 9);
  Click(song(), kSongPlay);
  EXPECT_EQ(song()->songPlayEntry(), 4);
  Click(song(), kSongStop);
  EXPECT_FALSE(doc().playbackOn);
  EXPECT_EQ(SelectedRow(song()->positionList()), 9);
  ASSERT_TRUE(WaitForPlaybackEnd());
  QTest::qWait(20);
  EXPECT_FALSE(doc().songModeOn);
}

// The JACK transport started by another program while nothing plays: the frame plays what Play
// would play there (the song when the song window is the active one, else the active pattern), and
// nothing while something plays already. The engine tells the song window where a followed song is.
TEST_F(SongWindowTest, ATransportStartPlaysTheSongFromTheSongWindowElseTheActivePattern) {
  for (int i = 0; i < 8; ++i) doc().songVector[i] = 1;
  doc().store.Set(0, 0, 0, 100);
  doc().tempo = 120;
  struct Case {
    bool songWindowActive;
    bool song;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.songWindowActive ? "song window active" : "pattern window active");
    if (c.songWindowActive) {
      Restore(song());
    } else {
      frame().mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame().PatternWindowAt(0)->parentWidget()));
    }
    PostWindowMessage(&frame(), WMU_TRANSPORT_START);
    ASSERT_TRUE(QTest::qWaitFor([this] { return doc().playbackOn; }, 2000)) << "nothing played";
    EXPECT_EQ(doc().songModeOn, c.song);
    // A second start while it plays changes nothing.
    PostWindowMessage(&frame(), WMU_TRANSPORT_START);
    QTest::qWait(20);
    EXPECT_TRUE(doc().playbackOn);
    if (c.song) {
      PostWindowMessage(&frame(), WMU_SONG_ENTRY, 5);
      QTest::qWait(20);
      EXPECT_EQ(song()->songPlayEntry(), 5);
      EXPECT_EQ(SelectedRow(song()->positionList()), 5);
    }
    KVSTOPPLAY();
    ASSERT_TRUE(WaitForPlaybackEnd());
  }
}

}  // namespace
}  // namespace kv
