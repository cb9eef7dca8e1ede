// The frame ("KvPro"): the MDI frame with its control bar, the two menus, the window table of the
// pattern windows, and the handling of the messages the engine posts during a playback.
#pragma once

#include <array>
#include <vector>

#include <QMainWindow>
#include <QMdiArea>

#include "app/document.h"
#include "app/layout_units.h"
#include "pattern/pattern_ops.h"

namespace kv {

class ControlBar;
class PatternWindow;

// Edit commands that wait for a click into the grid.
using PendingClick = PendingClickOps;

class FrameWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrameWindow(Document& doc);
  ~FrameWindow() override;

  Document& doc() { return doc_; }
  ControlBar* controlBar() { return controlBar_; }
  QMdiArea* mdiClient() { return mdiClient_; }
  LayoutUnits units() const { return units_; }
  PendingClick& pendingClick() { return pendingClick_; }

  // Opens the MDI child of pattern `number` (index number - 1); only OpenPatternWindows changes.
  PatternWindow* OpenPatternWindow(int number);
  // Destroys every open pattern window; the patterns stay.
  void CloseAllPatternWindows();
  PatternWindow* PatternWindowAt(int index) const { return patternWindows_[index]; }
  void ForgetPatternWindow(int index) { patternWindows_[index] = nullptr; }
  // Moves a window to another pattern index (pattern operations renumber windows).
  void MovePatternWindow(int from, int to);
  // Destroys one pattern window without counting it out of OpenPatternWindows (the caller's
  // operation has counted already) and forgets every table entry that still names it.
  void DestroyPatternWindow(PatternWindow* window);
  QWidget* clickActivatedWindow() const { return clickActivated_; }
  void SetClickActivatedWindow(QWidget* w) { clickActivated_ = w; }

  // The pattern menu while a pattern window is active, the frame menu otherwise.
  void ShowPatternMenu(bool patternMenu);
  bool showsPatternMenu() const { return showsPatternMenu_; }
  // "Kelvorama Professional  - " and the file name or "<untitled>".
  void SetFrameCaption();

  // The tool windows, once their subsystems create them (nullptr until then).
  QWidget* kitWindow = nullptr;
  QWidget* songWindow = nullptr;
  QWidget* patternListWindow = nullptr;
  QWidget* librarianWindow = nullptr;
  // The MDI client's rectangle on the screen, taken once after the frame was first shown.
  QRect mdiClientScreenRect;

  // Every command of the program ends here.
  void DispatchCommand(int command);
  // Restores the pattern list when it is an icon, else activates it.
  void BringUpPatternList();
  // Sends `command` to a tool window (a refill) when it exists.
  void SendToToolWindow(QWidget* window, int command);

  // Lines the minimized children up along the bottom of the MDI client.
  void ArrangeIcons();

  // Lays out the control bar and the MDI client; start-up calls it once after showing.
  void LayoutChildren();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void OnPosition(int beat, int patternNumber);
  void OnRecordNote(int step, int key, int velocity);
  void OnPlayStopped();
  void InstallMenus(bool patternMenu);
  void FillWindowMenu(QMenu* menu);
  void OnMdiActivated(QMdiSubWindow* window);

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
  PatternWindow* activePattern_ = nullptr;
};

}  // namespace kv
