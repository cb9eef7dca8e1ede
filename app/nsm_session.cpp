#include "app/nsm_session.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>

#include "app/autosave.h"
#include "app/configuration.h"
#include "app/frame_window.h"
#include "app/menus.h"
#include "app/open_file.h"
#include "app/osc_link.h"
#include "app/recovery_dialog.h"
#include "app/termination_signal.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/messages.h"
#include "document/project_file.h"
#include "engine/jack_client_name.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr int kApiMajor = 1;
constexpr int kApiMinor = 1;
// A manager answers the announce at once; a program started with a stale NSM_URL must not wait long
// before it shows itself.
constexpr int kAnnounceTimeoutMs = 10000;
constexpr int kModifiedWatchMs = 250;
constexpr const char* kOpen = "/nsm/client/open";
constexpr const char* kSave = "/nsm/client/save";

// The path comes from outside: a project file is only made of an absolute path with a name at its
// end, as the manager's own paths are.
std::optional<std::string> ProjectFileFor(const std::string& path) {
  const fs::path given(path);
  if (path.empty() || !given.is_absolute() || !given.has_filename()) return std::nullopt;
  return given.lexically_normal().string() + ".kvp";
}

bool IsRefused(int command) {
  return command == cmd::FileNew || command == cmd::FileOpen || command == cmd::FileSaveAs ||
         (command >= cmd::RecentFile1 && command <= cmd::RecentFileLast);
}

}  // namespace

const char* NsmSession::RefusalText() {
  return "Kelvorama Professional runs in a session of the session manager, which decides the project it holds: "
         "File New, Open and Save As are not available. File Save saves the session's project.";
}

NsmSession::NsmSession(FrameWindow& frame, Autosave& autosave, const std::string& url, const std::string& executable,
                       std::function<void()> runAlone)
    : frame_(frame),
      autosave_(autosave),
      link_(std::make_unique<OscLink>(url)),
      termination_(std::make_unique<TerminationSignal>()),
      runAlone_(std::move(runAlone)) {
  quit_ = [this] {
    autosave_.Finish();
    // Straight out of every event loop: a close would ask about unsaved changes.
    QCoreApplication::exit(0);
  };
  connect(termination_.get(), &TerminationSignal::Received, this, [this] { quit_(); });
  announceTimeout_.setSingleShot(true);
  connect(&announceTimeout_, &QTimer::timeout, this,
          [this] { OnAnnounceAnswered(false, "no answer from the session manager"); });
  modifiedWatch_.setInterval(kModifiedWatchMs);
  connect(&modifiedWatch_, &QTimer::timeout, this, [this] { TellModified(false); });
  if (!link_->Connected()) {
    QTimer::singleShot(0, this, [this] { OnAnnounceAnswered(false, "NSM_URL names no address to reach"); });
    return;
  }
  connect(link_.get(), &OscLink::Received, this, &NsmSession::OnMessage);
  announceTimeout_.start(kAnnounceTimeoutMs);
  link_->Send("/nsm/server/announce", {OscString(kApplicationName), OscString(kCapabilities), OscString(executable),
                                       OscInt(kApiMajor), OscInt(kApiMinor), OscInt(static_cast<int>(::getpid()))});
}

NsmSession::~NsmSession() {
  frame_.removeEventFilter(this);
  frame_.SetCommandGuard(nullptr);
  frame_.SetRemembersRecentFiles(true);
  if (asked_) SetJackClientPrefix("");
}

void NsmSession::OnMessage(const OscMessage& m) {
  const bool aboutAnnounce = !m.args.empty() && m.args[0].type == 's' && m.args[0].s == "/nsm/server/announce";
  if (m.path == "/reply" && aboutAnnounce) return OnAnnounceAnswered(true, m.args.size() > 1 ? m.args[1].s : "");
  if (m.path == "/error" && aboutAnnounce)
    return OnAnnounceAnswered(false, m.HasTypes("sis") ? m.args[2].s : "the session manager refused the program");
  // Nothing counts before the manager has taken the program in.
  if (!active_) return;
  if (m.path == kOpen && m.HasTypes("sss")) return Open(m.args[0].s, m.args[2].s);
  if (m.path == kSave) return Save();
  if (m.path == "/nsm/client/show_optional_gui") return ShowGui();
  if (m.path == "/nsm/client/hide_optional_gui") return HideGui();
}

void NsmSession::OnAnnounceAnswered(bool accepted, const std::string& text) {
  announceTimeout_.stop();
  if (active_ || !runAlone_) return;
  if (!accepted) {
    std::fprintf(stderr, "kvpro: running without the session manager: %s\n", text.c_str());
    std::function<void()> runAlone = std::move(runAlone_);
    runAlone_ = nullptr;
    runAlone();
    return;
  }
  active_ = true;
  runAlone_ = nullptr;
  // The window starts hidden until the session says otherwise.
  link_->Send("/nsm/client/gui_is_hidden");
}

void NsmSession::OpenFailed(int code, const std::string& text) {
  link_->Send("/error", {OscString(kOpen), OscInt(code), OscString(text)});
}

void NsmSession::Open(const std::string& path, const std::string& clientId) {
  if (asked_) {
    return OpenFailed(kErrNotNow,
                      "Kelvorama Professional holds one project a run: it switches to another only by a restart.");
  }
  asked_ = true;
  // The session owns the project from here on, even when it cannot be opened: nothing else may be
  // saved in its place.
  frame_.SetCommandGuard([this](int command) { return AllowsCommand(command); });
  frame_.SetRemembersRecentFiles(false);
  frame_.installEventFilter(this);
  DisableRefusedItems();
  for (const bool patternMenu : {false, true})
    connect(frame_.FileMenu(patternMenu), &QMenu::aboutToShow, this, &NsmSession::DisableRefusedItems);

  const std::optional<std::string> file = ProjectFileFor(path);
  if (!file) return OpenFailed(kErrGeneral, "The session gave no usable path for the project: \"" + path + "\".");
  SetJackClientPrefix(clientId);
  Document& doc = frame_.doc();
  const std::string folder = fs::path(*file).parent_path().string();
  std::error_code ec;
  std::string done;
  if (fs::exists(fs::symlink_status(*file, ec))) {
    const ProjectReadResult read = ReadProjectFile(*file, doc);
    if (!read.ok) return OpenFailed(kErrBadProject, *file + ": " + MessageText(read.message, 0));
    ShowOpenedProject(frame_, read, *file);
    done = "Opened ";
  } else {
    if (!fs::is_directory(folder, ec))
      return OpenFailed(kErrCreateFailed, "The session folder " + folder + " does not exist.");
    if (!SaveProjectAs(doc, *file)) return OpenFailed(kErrCreateFailed, "Cannot write " + *file + ".");
    frame_.SetFrameCaption();
    done = "Created ";
  }
  projectFile_ = *file;
  guiStateFile_ = fs::path(path).lexically_normal().string() + ".ini";
  // The file dialogs (a kit to save, a MIDI file to import) start beside the session's project.
  QDir::setCurrent(QString::fromStdString(folder));
  link_->Send("/reply", {OscString(kOpen), OscString(done + FileNameOf(*file))});
  TellModified(true);
  modifiedWatch_.start();
  if (GetProfileString("Session", "Window", "Hidden", guiStateFile_) == "Shown") ShowGui();
  // After the answer: the first start's device configuration and the recovery question are
  // dialogs, and the manager waits for no dialog.
  QTimer::singleShot(0, this, [this] {
    ReadConfiguration();
    OfferRecovery(frame_, autosave_, StateDirectory(), projectFile_);
  });
}

void NsmSession::Save() {
  if (projectFile_.empty()) {
    link_->Send("/error", {OscString(kSave), OscInt(kErrGeneral),
                           OscString("The session's project could not be opened, so nothing is saved in its place.")});
    return;
  }
  KeepSessionFile();
  if (!SaveProject(frame_.doc())) {
    link_->Send("/error", {OscString(kSave), OscInt(kErrGeneral),
                           OscString("Kelvorama Professional cannot write " + projectFile_ + ".")});
    return;
  }
  frame_.SetFrameCaption();
  TellModified(false);
  link_->Send("/reply", {OscString(kSave), OscString("Saved " + FileNameOf(projectFile_))});
}

void NsmSession::ShowGui() {
  if (!everShown_) {
    if (const QScreen* screen = frame_.screen()) frame_.setGeometry(screen->availableGeometry());
    frame_.showMaximized();
    everShown_ = true;
  } else {
    frame_.show();
  }
  frame_.raise();
  frame_.activateWindow();
  link_->Send("/nsm/client/gui_is_shown");
  RememberGui(true);
}

void NsmSession::HideGui() {
  frame_.hide();
  link_->Send("/nsm/client/gui_is_hidden");
  RememberGui(false);
}

void NsmSession::RememberGui(bool shown) {
  // The next load of the session shows the window as it was left.
  if (!guiStateFile_.empty()) WriteProfileString("Session", "Window", shown ? "Shown" : "Hidden", guiStateFile_);
}

void NsmSession::TellModified(bool always) {
  KeepSessionFile();
  const bool modified = frame_.doc().modified;
  if (!always && modified == toldModified_) return;
  link_->Send(modified ? "/nsm/client/is_dirty" : "/nsm/client/is_clean");
  toldModified_ = modified;
}

void NsmSession::KeepSessionFile() {
  // A replacing MIDI import forgets the document's file; in a session it stays the session's.
  Document& doc = frame_.doc();
  if (projectFile_.empty() || doc.currentFilePath == projectFile_) return;
  doc.currentFilePath = projectFile_;
  doc.currentFileName = FileNameOf(projectFile_);
  frame_.SetFrameCaption();
}

bool NsmSession::AllowsCommand(int command) {
  if (IsRefused(command)) {
    ShowMessageBox(&frame_, RefusalText(), "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Information);
    return false;
  }
  if (command == cmd::FileSave) {
    if (projectFile_.empty()) {
      ShowMessageBox(&frame_,
                     "The session's project could not be opened, so Kelvorama Professional saves nothing in its place.",
                     "Kelvorama Professional", BoxButtons::Ok, BoxIcon::Exclamation);
      return false;
    }
    KeepSessionFile();
  }
  return true;
}

void NsmSession::DisableRefusedItems() {
  for (const bool patternMenu : {false, true})
    for (QAction* action : frame_.FileMenu(patternMenu)->actions())
      if (IsRefused(ActionCommand(action))) action->setEnabled(false);
}

bool NsmSession::eventFilter(QObject* watched, QEvent* event) {
  // In a session the window's close box and File Exit hide the window; the session ends the program.
  if (watched == &frame_ && event->type() == QEvent::Close && asked_) {
    event->ignore();
    // The window manager may ask more than once; the manager hears of the change once.
    if (frame_.isVisible()) HideGui();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kv
