// The program in a session of a session manager (the NSM API 1.1), when NSM_URL is set. The
// program announces itself and waits, its window hidden, for the manager to say which project it
// holds: PATH.kvp for the path it is given, opened when it exists and created when not. From then
// on the manager's save saves it without a dialog, the manager hears whenever Modified changes and
// shows and hides the window, File New, Open and Save As are refused (the session decides the
// project), closing the window hides it, and SIGTERM ends the program at once without a question.
// The client id the manager gives names every JACK client the program opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

namespace kv {

class Autosave;
class FrameWindow;
class OscLink;
class TerminationSignal;
struct OscMessage;

class NsmSession : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kApplicationName = "Kelvorama Professional";
  static constexpr const char* kCapabilities = ":dirty:optional-gui:";

  // The manager's answers (NSM's error codes).
  static constexpr int kErrGeneral = -1;
  static constexpr int kErrNotNow = -8;
  static constexpr int kErrBadProject = -9;
  static constexpr int kErrCreateFailed = -10;

  // Announces the program to the manager at `url`; `executable` is the name the program was
  // started by. When the manager cannot be reached, refuses the program or does not answer in
  // time, `runAlone` is called once and the program goes on as one started without a session.
  // The frame stays hidden until the manager shows it.
  NsmSession(FrameWindow& frame, Autosave& autosave, const std::string& url, const std::string& executable,
             std::function<void()> runAlone);
  ~NsmSession() override;

  // The manager has answered the announce: the program is under session management.
  bool Active() const { return active_; }
  // The session's project file, once the manager has opened the session; empty before.
  const std::string& projectFile() const { return projectFile_; }

  // What SIGTERM does: the clean exit, without a question, whatever is unsaved. Tests put their own.
  void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }

  // The text shown when File New, Open or Save As is asked for in a session.
  static const char* RefusalText();

 private:
  void OnMessage(const OscMessage& message);
  void OnAnnounceAnswered(bool accepted, const std::string& text);
  void Open(const std::string& path, const std::string& clientId);
  void OpenFailed(int code, const std::string& text);
  void Save();
  void ShowGui();
  void HideGui();
  void RememberGui(bool shown);
  void TellModified(bool always);
  void KeepSessionFile();
  bool AllowsCommand(int command);
  void DisableRefusedItems();
  bool eventFilter(QObject* watched, QEvent* event) override;

  FrameWindow& frame_;
  Autosave& autosave_;
  std::unique_ptr<OscLink> link_;
  std::unique_ptr<TerminationSignal> termination_;
  std::function<void()> runAlone_;
  std::function<void()> quit_;
  QTimer announceTimeout_;
  QTimer modifiedWatch_;
  bool active_ = false;
  bool asked_ = false;  // the open came (whether it worked or not): it comes only once
  bool everShown_ = false;
  bool toldModified_ = false;
  std::string projectFile_;
  std::string guiStateFile_;
};

}  // namespace kv
