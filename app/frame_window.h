// The frame ("KvPro"): the MDI frame with its control bar, the two menus, the window table of the
// pattern windows, and the handling of the messages the engine posts during a playback.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMdiArea>

#include "app/frame_services.h"
#include "document/document.h"
#include "platform/layout_units.h"

namespace kv {

class ControlBar;
class PatternWindow;

class FrameWindow : public QMainWindow, public FrameServices {
  Q_OBJECT
 public:
  explicit FrameWindow(Document& doc);
  ~FrameWindow() override;

  Document& doc() override { return doc_; }
  QWidget* frameWidget() override { return this; }
  ControlBar* controlBar() { return controlBar_; }
  QMdiArea* mdiClient() override { return mdiClient_; }
  LayoutUnits units() const override { return units_; }
  PendingClick& pendingClick() override { return pendingClick_; }

  PatternWindow* OpenPatternWindow(int number) override;
  void CloseAllPatternWindows() override;
  PatternWindow* PatternWindowAt(int index) const override { return patternWindows_[index]; }
  void ForgetPatternWindow(int index) override { patternWindows_[index] = nullptr; }
  void MovePatternWindow(int from, int to) override;
  void DestroyPatternWindow(PatternWindow* window) override;
  QWidget* clickActivatedWindow() const override { return clickActivated_; }
  void SetClickActivatedWindow(QWidget* w) override { clickActivated_ = w; }

  void ShowPatternMenu(bool patternMenu) override;
  bool showsPatternMenu() const { return showsPatternMenu_; }
  void SetFrameCaption() override;

  void DispatchCommand(int command) override;
  // A guard asked before every command: false refuses it (the guard has said why). A session of
  // the session manager sets one; nullptr allows everything.
  void SetCommandGuard(std::function<bool(int command)> guard) { commandGuard_ = std::move(guard); }
  bool CommandAllowed(int command) { return !commandGuard_ || commandGuard_(command); }
  void BringUpPatternList() override;
  void SendToToolWindow(QWidget* window, int command) override;
  void PlaceToolWindowWhenRestored(QMdiSubWindow* window) override;

  void SetPatternField(int number) override;
  void SetTempoField(int tempo) override;
  int CheckedLoudness(int fallback) const override;
  QRect ControlBarControlsOnScreen() const override;

  int ShowMessage(int number) override;
  int AskSaveChanges() override;

  // Lines the minimized children up along the bottom of the MDI client.
  void ArrangeIcons();
  // Window > Cascade and Tile: the children that are not icons, each at least its minimum size.
  void CascadeWindows();
  void TileWindows();

  // Lays out the control bar and the MDI client; start-up calls it once after showing.
  void LayoutChildren();

  // A project opened or saved: it heads the recent files in KVPRO.INI and in both File popups.
  void RememberRecentFile(const std::string& path);
  // A session of the session manager keeps its project out of the user's recent files: opened
  // from there, outside the session, it would be changed behind the session's back.
  void SetRemembersRecentFiles(bool remembers) { remembersRecentFiles_ = remembers; }
  // Both File popups list the recent files of KVPRO.INI above "E&xit".
  void ShowRecentFiles();
  // The File popup of the frame's menu or of the pattern menu.
  QMenu* FileMenu(bool patternMenu) const { return (patternMenu ? patternMenus_ : frameMenus_).front(); }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void OnPosition(int beat, int patternNumber);
  void OnRecordNote(int step, int key, int velocity);
  void OnPlayStopped();
  void OnTransportStart();
  void InstallMenus(bool patternMenu);
  void FillWindowMenu(QMenu* menu);
  void OnMdiActivated(QMdiSubWindow* window);
  // The children that are not icons, the active one last; each placed at its frame, the active one
  // on top.
  QList<QMdiSubWindow*> ArrangedWindows() const;
  void PlaceWindows(const QList<QMdiSubWindow*>& windows, const std::vector<QRect>& frames);

  void AddUndoKeys();

  Document& doc_;
  LayoutUnits units_;
  QMdiArea* mdiClient_ = nullptr;
  ControlBar* controlBar_ = nullptr;
  std::array<PatternWindow*, kMaxPatterns> patternWindows_{};
  QWidget* clickActivated_ = nullptr;
  PendingClick pendingClick_;
  std::vector<QMenu*> frameMenus_;
  std::vector<QMenu*> patternMenus_;
  bool showsPatternMenu_ = false;
  bool playIconToggle_ = false;
  bool songStepArmed_ = false;
  bool following_ = false;  // the tempo field shows a followed MIDI clock
  PatternWindow* activePattern_ = nullptr;
  // Undo and Redo by their keys while the frame's own menu, which has no Edit popup, is installed.
  std::vector<QAction*> undoKeys_;
  QObject* fileDrops_ = nullptr;
  std::function<bool(int)> commandGuard_;
  bool remembersRecentFiles_ = true;
};

}  // namespace kv
