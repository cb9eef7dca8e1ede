// The program under a session manager, in this process, against the tests' own manager: the
// announce, open of a new and of an existing session, save, Modified, showing and hiding, what a
// session refuses, and the announce refused.
#include "app/nsm_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "app/autosave.h"
#include "app/frame_window.h"
#include "app/menus.h"
#include "app/open_file.h"
#include "app/program.h"
#include "app/recent_files.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/project_file.h"
#include "document/recovery_file.h"
#include "pattern/grid_layout.h"
#include "pattern/pattern_window.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/process_identity.h"
#include "platform/profile.h"
#include "tests/sessions/fake_nsm_server.h"
#include "tests/sessions/session_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Drives NsmSession with its frame, document and autosave inside the test process, so a test can
// look at both the messages and the state behind them. Start builds the objects in the order they
// depend on each other and Stop takes them down in reverse; Join plays the manager's side from the
// announce to the answer to open. Tests then send requests or dispatch menu commands, and check
// the document, the window, the project file and the recorded message boxes and file dialogs. The
// current folder and those recorded boxes belong to the whole process, so the fixture clears or
// restores them around a test.
constexpr const char* kClientId = "Kelvorama Professional.nTEST";

class NsmSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetApplicationModule("kvpro");
    ASSERT_TRUE(LoadButtonLibrary());
    // The lists of shown boxes and dialogs outlive a single test. Without clearing them, a check
    // for an empty list would see what an earlier test had shown.
    ClearShownMessageBoxes();
    ClearShownFileDialogs();
    // A box that no test has scripted an answer for gets IDNO, so an unexpected question shows up
    // in the recorded list instead of waiting for a user.
    SetUnscriptedMessageBoxAnswer(IDNO);
    // Not a first start: that one shows the device configuration once the session is open.
    WriteProfileString("Kelvorama Professional", "Config", "Z1", ProfilePath());
    // Opening a session moves the process into the session's folder. TearDown needs this path to
    // lead it out again before the temporary folder goes.
    cwd = fs::current_path();
    session = root.File("My Song");
    fs::create_directories(session);
    Start();
  }
  void TearDown() override {
    Stop();
    SetUnscriptedMessageBoxAnswer(std::nullopt);
    fs::current_path(cwd);
  }
  // The program as it starts under a session manager: the frame hidden, the autosave, the client.
  void Start() {
    // The order matters: the session needs the manager's address, the frame and the autosave, and
    // the last two need the document.
    manager = std::make_unique<kvtest::FakeNsmServer>();
    doc = std::make_unique<Document>();
    frame = CreateMainWindows(*doc, false);
    autosave = std::make_unique<Autosave>(*doc, root.path());
    // The callback is what the session calls when the program is to go on without a manager. Here
    // it just sets a flag, which the tests for a refused announce and a bad address wait for.
    nsm = std::make_unique<NsmSession>(*frame, *autosave, manager->Url(), "kvpro", [this] { ranAlone = true; });
  }
  void Stop() {
    // TearDown also runs when SetUp failed before Start, and then there is no document. Clearing
    // the flag means the objects taken down below find no unsaved changes.
    if (doc) doc->modified = false;
    // The reverse of Start: the session refers to the frame and the autosave, and both of those
    // refer to the document, so the document may go only after them.
    nsm.reset();
    autosave.reset();
    frame.reset();
    doc.reset();
    manager.reset();
  }
  // Announce and answer, then the open of `path`; the open's answer.
  std::optional<kvtest::NsmMessage> Join(const std::string& path) {
    // Each step has to arrive before the next is sent. A missing announce or first window state
    // ends the call with nullopt, which a test's ASSERT_TRUE tells apart from an /error answer:
    // that one is returned like a /reply.
    const auto announce = manager->Take("/nsm/server/announce");
    if (!announce) return std::nullopt;
    manager->AcceptAnnounce();
    // Using up the first gui_is_hidden here means that a later Take of the same path is answered
    // by a later hiding of the window, not by this start.
    if (!manager->Take("/nsm/client/gui_is_hidden")) return std::nullopt;
    manager->Open(path, "My Song", kClientId);
    return manager->TakeAnswer("/nsm/client/open");
  }
  // The path as the manager sends it, without an extension. The project itself is this path with
  // .kvp added.
  std::string PathInSession() const { return session + "/" + kClientId; }
  // Draws a hit the way a user does, through a mouse click on the pattern window, so the
  // document's Modified flag changes by the ordinary route. The event goes straight to the widget,
  // so this also works while the frame is hidden, as it is after joining a new session.
  void Hit(int line, int step) {
    PatternWindow* w = frame->PatternWindowAt(0);
    // The user's first click into the window has made it the active one.
    frame->SetClickActivatedWindow(w);
    const GridLayout g = w->ComputeLayout();
    // The cell's box is relative to the grid, and the click needs window coordinates at its
    // middle. With gridLeft 40, a cell left of 30 and a width of 10, x is 40 + 30 + 10 / 2 = 75.
    const CellBox c = CellInside(g, line, step);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                      QPoint(g.gridLeft + c.left + c.width / 2, g.gridTop + c.top + c.height / 2));
  }

  kvtest::TempDir root;
  std::string session;
  fs::path cwd;
  std::unique_ptr<kvtest::FakeNsmServer> manager;
  std::unique_ptr<Document> doc;
  std::unique_ptr<FrameWindow> frame;
  std::unique_ptr<Autosave> autosave;
  std::unique_ptr<NsmSession> nsm;
  bool ranAlone = false;
};

TEST_F(NsmSessionTest, AnnouncesItselfAndCreatesTheProjectOfANewSession) {
  const auto announce = manager->Take("/nsm/server/announce");
  ASSERT_TRUE(announce);
  // Checked with ASSERT because the indexes below rely on it: 0 to 2 are strings and 3 to 5 are
  // integers.
  ASSERT_EQ(announce->types, "sssiii");
  EXPECT_EQ(announce->S(0), "Kelvorama Professional");
  // The capabilities, set between colons. "dirty" goes with the is_dirty and is_clean messages,
  // "optional-gui" with showing and hiding the window. "switch" is not among them, which fits the
  // refusal of a second open.
  EXPECT_EQ(announce->S(1), ":dirty:optional-gui:");
  EXPECT_EQ(announce->S(2), "kvpro");
  // In the NSM protocol the integers are the major and minor API version, then the process number,
  // which is the test's own here because the session runs in this process.
  EXPECT_EQ(announce->I(3), 1);
  EXPECT_EQ(announce->I(4), 1);
  EXPECT_EQ(announce->I(5), ::getpid());
  EXPECT_FALSE(nsm->Active()) << "not under session management before the answer";
  EXPECT_FALSE(frame->isVisible());

  manager->AcceptAnnounce();
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_hidden")) << "the window's first state is told";
  EXPECT_TRUE(nsm->Active());
  manager->Open(PathInSession(), "My Song", kClientId);
  // The second argument picks the reply by the request it answers, since the first string of a
  // /reply is that request's path.
  const auto reply = manager->Take("/reply", "/nsm/client/open");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->types, "ss");
  const std::string file = PathInSession() + ".kvp";
  EXPECT_EQ(nsm->projectFile(), file);
  // The file is read into a document of its own. Looking at doc alone would not show that anything
  // reached the disk.
  auto written = std::make_unique<Document>();
  ASSERT_TRUE(ReadProjectFile(file, *written).ok) << "the new session's project exists at once";
  EXPECT_EQ(doc->currentFilePath, file);
  EXPECT_EQ(frame->windowTitle(), "Kelvorama Professional  - Kelvorama Professional.nTEST.kvp");
  EXPECT_TRUE(manager->Take("/nsm/client/is_clean"));
  EXPECT_FALSE(frame->isVisible()) << "a new session starts with the window hidden";
  EXPECT_EQ(fs::current_path(), fs::path(session)) << "file dialogs start beside the project";
  EXPECT_FALSE(ranAlone);
}

TEST_F(NsmSessionTest, OpensTheProjectOfAnExistingSession) {
  auto saved = std::make_unique<Document>();
  saved->patternCount = 2;
  saved->tempo = 133;
  saved->store.Set(1, 7, 9, 90);
  saved->SetTitle(1, "Fill");
  // Writing the project before Join is what makes this an existing session: the manager sends the
  // same open as for a new one, and the file already there decides.
  ASSERT_TRUE(WriteProjectFile(PathInSession() + ".kvp", *saved));
  const auto reply = Join(PathInSession());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->path, "/reply");
  EXPECT_EQ(doc->patternCount, 2);
  EXPECT_EQ(doc->tempo, 133);
  EXPECT_EQ(doc->store.Get(1, 7, 9), 90);
  EXPECT_EQ(doc->Title(1), "Fill");
  EXPECT_FALSE(doc->modified);
  EXPECT_EQ(doc->currentFilePath, PathInSession() + ".kvp");
}

TEST_F(NsmSessionTest, AProjectThatDoesNotReadIsAnErrorAndNothingIsSavedInItsPlace) {
  const std::string file = PathInSession() + ".kvp";
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'};
  ASSERT_TRUE(WriteFileAtomically(file, junk));
  const auto answer = Join(PathInSession());
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->path, "/error");
  // An /error holds the path of the request, a code and a text, hence the integer at index 1 and
  // the text at index 2.
  ASSERT_EQ(answer->types, "sis");
  EXPECT_EQ(answer->I(1), NsmSession::kErrBadProject);
  EXPECT_NE(answer->S(2).find("Not a valid Kelvorama Professional file!"), std::string::npos) << answer->S(2);
  // The document in memory is not the session's project after the failed open. Were this save
  // carried out, it would replace the file the user may still want to rescue.
  manager->Save();
  const auto saveAnswer = manager->Take("/error", "/nsm/client/save");
  ASSERT_TRUE(saveAnswer);
  EXPECT_EQ(saveAnswer->I(1), NsmSession::kErrGeneral);
  // The same rule by the user's own route: File Save must neither write the project nor turn into
  // Save As.
  frame->DispatchCommand(cmd::FileSave);
  EXPECT_TRUE(ShownFileDialogs().empty()) << "no Save As dialog offers another place";
  EXPECT_EQ(ReadFileBytes(file, 100), junk) << "the damaged file stays as it was";
}

TEST_F(NsmSessionTest, SavesWithoutADialogAndTellsWhenModifiedChanges) {
  ASSERT_TRUE(Join(PathInSession()));
  ASSERT_TRUE(manager->Take("/nsm/client/is_clean"));
  Hit(2, 3);
  ASSERT_TRUE(doc->modified);
  EXPECT_TRUE(manager->Take("/nsm/client/is_dirty"));
  Hit(4, 5);
  // A check that something does not come needs time in which it could have come. Pump gives that
  // time, and the Take after it therefore waits no longer.
  manager->Pump(600);
  EXPECT_FALSE(manager->Take("/nsm/client/is_dirty", "", 0)) << "told once per change of the flag";

  manager->Save();
  const auto reply = manager->Take("/reply", "/nsm/client/save");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->types, "ss");
  EXPECT_TRUE(manager->Take("/nsm/client/is_clean"));
  EXPECT_FALSE(doc->modified);
  // Compares the file with a fresh encoding of the document, so both hits have to be in it, the
  // one before is_dirty and the one after.
  EXPECT_EQ(ReadFileBytes(nsm->projectFile(), 1 << 20), EncodeProjectFile(*doc));
  EXPECT_TRUE(ShownFileDialogs().empty());
  EXPECT_TRUE(ShownMessageBoxes().empty());

  // A replacing import forgets the document's file; the session's stays the one saved.
  doc->currentFilePath.clear();
  doc->currentFileName.clear();
  Hit(6, 6);
  manager->Save();
  ASSERT_TRUE(manager->Take("/reply", "/nsm/client/save"));
  // The save went to the session's project although the document named no file, and it gave the
  // document that path back.
  EXPECT_EQ(doc->currentFilePath, nsm->projectFile());
  EXPECT_EQ(ReadFileBytes(nsm->projectFile(), 1 << 20), EncodeProjectFile(*doc));
}

TEST_F(NsmSessionTest, TheSessionsProjectStaysOutOfTheRecentFilesUntilTheSessionEnds) {
  ASSERT_TRUE(Join(PathInSession()));
  // Reads the list from the profile again at each call, so it sees what has been written and not a
  // state held by the frame.
  const auto listed = [](const std::string& path) {
    const std::vector<std::string> recent = ReadRecentFiles(ProfilePath());
    return std::find(recent.begin(), recent.end(), path) != recent.end();
  };
  Hit(2, 3);
  frame->DispatchCommand(cmd::FileSave);
  EXPECT_FALSE(doc->modified) << "File Save saved the session's project";
  EXPECT_FALSE(listed(nsm->projectFile()));

  // Ends the session alone; the frame, the document and the autosave go on. From here the frame
  // behaves as in a start without a manager.
  nsm.reset();
  const std::string alone = root.File("alone.kvp");
  ASSERT_TRUE(SaveProjectAs(*doc, alone));
  frame->RememberRecentFile(alone);
  // This also gives the earlier negative check its weight: the list does take entries, so the
  // session's project was absent because of the session.
  EXPECT_TRUE(listed(alone)) << "without a session, saved projects are remembered again";
}

TEST_F(NsmSessionTest, ShowsAndHidesTheWindowAndTheNextLoadShowsItAsItWasLeft) {
  ASSERT_TRUE(Join(PathInSession()));
  manager->ShowGui();
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_shown"));
  EXPECT_TRUE(frame->isVisible());
  manager->HideGui();
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_hidden"));
  EXPECT_FALSE(frame->isVisible());

  // The close box (and File Exit) hide the window in a session, without a question.
  manager->ShowGui();
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_shown"));
  // Makes the document modified, so that Exit would have a reason to ask. Without this hit the
  // missing question would prove nothing.
  Hit(1, 1);
  frame->DispatchCommand(cmd::Exit);
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_hidden"));
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(ShownMessageBoxes().empty()) << "no question about unsaved changes";
  EXPECT_TRUE(doc->modified);

  manager->ShowGui();
  ASSERT_TRUE(manager->Take("/nsm/client/gui_is_shown"));
  // Everything in memory is replaced, the manager and the document too, so the window's last state
  // can come back only from what was stored outside these objects. The hit drawn above is dropped,
  // as Stop clears Modified without saving.
  Stop();
  Start();
  ASSERT_TRUE(Join(PathInSession()));
  // Join has already used up a gui_is_hidden: the window starts hidden even now, and is shown once
  // the session is open and its stored state is known.
  EXPECT_TRUE(manager->Take("/nsm/client/gui_is_shown")) << "left shown, shown again";
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(NsmSessionTest, FileNewOpenAndSaveAsAreRefusedWithAMessage) {
  ASSERT_TRUE(Join(PathInSession()));
  Hit(3, 3);
  const std::string other = root.File("OTHER.KVP");
  // A valid project, so that a refusal further down comes from the session and not from a file
  // that does not read.
  ASSERT_TRUE(WriteProjectFile(other, *std::make_unique<Document>()));
  const std::vector<std::uint8_t> before = EncodeProjectFile(*doc);
  for (const int command : {cmd::FileNew, cmd::FileOpen, cmd::FileSaveAs, cmd::RecentFile1}) {
    SCOPED_TRACE(command);
    // Cleared in each round, so the count of one below belongs to this command alone.
    ClearShownMessageBoxes();
    frame->DispatchCommand(command);
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].text, NsmSession::RefusalText());
  }
  ClearShownMessageBoxes();
  OpenFileOfAnyKind(*frame, other);  // dropped on the window
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, NsmSession::RefusalText());
  EXPECT_TRUE(ShownFileDialogs().empty());
  // The four commands and the drop have all been tried by now; the same bytes as before show that
  // none of them touched the document, the unsaved hit included.
  EXPECT_EQ(EncodeProjectFile(*doc), before);
  EXPECT_EQ(doc->currentFilePath, nsm->projectFile());

  for (const bool patternMenu : {false, true}) {
    QMenu* menu = frame->FileMenu(patternMenu);
    // Stands in for the user opening the menu: whatever brings the actions up to date on this
    // signal has run before they are looked at.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
      const int command = ActionCommand(action);
      if (command == cmd::FileNew || command == cmd::FileOpen || command == cmd::FileSaveAs) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
      }
      if (command == cmd::FileSave) {
        EXPECT_TRUE(action->isEnabled());
      }
    }
  }
}

TEST_F(NsmSessionTest, ASecondOpenIsRefusedForTheProgramCannotSwitch) {
  ASSERT_TRUE(Join(PathInSession()));
  // The path lies in the same folder and would be a valid new session in a first open. What makes
  // it fail is that a project is open already.
  manager->Open(session + "/other", "Other", "Kelvorama Professional.nELSE");
  const auto answer = manager->Take("/error", "/nsm/client/open");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->I(1), NsmSession::kErrNotNow);
  EXPECT_EQ(doc->currentFilePath, PathInSession() + ".kvp");
  EXPECT_FALSE(fs::exists(session + "/other.kvp"));
}

TEST_F(NsmSessionTest, APathThatIsNoAbsolutePathIsRefused) {
  ASSERT_TRUE(manager->Take("/nsm/server/announce"));
  manager->AcceptAnnounce();
  // Sent after an accepted announce, so the session is active and the path is the reason for the
  // error. Nothing may be created under the current folder either.
  manager->Open("relative/place", "X", kClientId);
  const auto answer = manager->Take("/error", "/nsm/client/open");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->I(1), NsmSession::kErrGeneral);
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(NsmSessionTest, ARefusedAnnounceLeavesTheProgramToRunWithoutASession) {
  ASSERT_TRUE(manager->Take("/nsm/server/announce"));
  manager->RefuseAnnounce(-2, "Incompatible API version");
  // The refusal reaches the session as a message, so the callback comes some time after the
  // manager has sent it.
  ASSERT_TRUE(kvtest::WaitUntil([&] { return ranAlone; }));
  EXPECT_FALSE(nsm->Active());
  // The fake manager sends an open in spite of its refusal. The pump below gives the session time
  // to act on it before the file is looked for.
  manager->Open(PathInSession(), "My Song", kClientId);
  manager->Pump(300);
  EXPECT_FALSE(fs::exists(PathInSession() + ".kvp")) << "a manager that refused the program has no say";
}

TEST_F(NsmSessionTest, AnAddressThatIsNoOscAddressLeavesTheProgramToRunWithoutASession) {
  nsm.reset();
  // Reset after the first session is gone, so that the flag can be set only by the session made
  // next.
  ranAlone = false;
  nsm = std::make_unique<NsmSession>(*frame, *autosave, "no address at all", "kvpro", [this] { ranAlone = true; });
  ASSERT_TRUE(kvtest::WaitUntil([&] { return ranAlone; }));
  EXPECT_FALSE(nsm->Active());
}

TEST_F(NsmSessionTest, OnlyTheSessionsOwnProjectIsOfferedForRecovery) {
  // Copies left by editors that ended: one of this session's project, one of another project.
  const pid_t child = ::fork();
  // _exit ends the child without running the exit handlers and static destructors it inherited
  // from the test program.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child has ended and been collected. A start of 1 keeps the identity from matching a later
  // process that gets the same number, while the current boot id leaves the start as the thing
  // that decides.
  const ProcessIdentity ended{child, 1, OwnProcessIdentity().bootId};
  auto copy = std::make_unique<Document>();
  copy->patternCount = 1;
  copy->store.Set(0, 8, 8, 90);
  std::vector<RecoveryFiles> left;
  for (const std::string& project : {PathInSession() + ".kvp", root.File("ELSEWHERE.KVP")}) {
    // Both pairs carry the same writer, so their names must differ by more than that. The first
    // pair is written before the second name is asked for. left[0] is the session's, left[1] the
    // other project's.
    left.push_back(NewRecoveryFiles(StateDirectory(), ended));
    ASSERT_TRUE(WriteRecoveryFiles(left.back(), EncodeProjectFile(*copy), RecoveryRecord{project, 1798000000, ended}));
  }
  // Scripted before Join because the question comes up in the course of the open; later, the
  // default IDNO would already have answered it.
  PushMessageBoxAnswer(IDYES);
  ASSERT_TRUE(Join(PathInSession()));
  ASSERT_TRUE(kvtest::WaitUntil([&] { return doc->recovered; }));
  int questions = 0;
  // The recovery question is told by its three buttons; the comparison adds 1 for such a box and 0
  // for another.
  for (const auto& box : ShownMessageBoxes()) questions += box.labels.size() == 3;
  EXPECT_EQ(questions, 1);
  EXPECT_NE(ShownMessageBoxes().front().text.indexOf("Kelvorama Professional.nTEST.kvp"), -1);
  EXPECT_EQ(doc->store.Get(0, 8, 8), 90);
  EXPECT_EQ(doc->currentFilePath, PathInSession() + ".kvp");
  EXPECT_TRUE(manager->Take("/nsm/client/is_dirty")) << "the manager hears of the recovered changes";
  EXPECT_TRUE(std::filesystem::exists(left[1].record)) << "another project's copy waits for a start without a session";
  // The recovered pair is in the autosave's hands and may still be being written. Removing the
  // files before the writer is done could let them appear again.
  autosave->WaitForWriter();
  for (const RecoveryFiles& files : left) RemoveRecoveryFiles(files);
}

}  // namespace
}  // namespace kv
