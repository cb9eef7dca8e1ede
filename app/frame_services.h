// What the windows of the subsystems (pattern, song, kit, MIDI files) may ask of the frame. The
// frame implements it; a window holds a reference to it and never includes the frame's own
// headers, so the subsystems sit below the frame.
//
// Every call is made on the UI thread and returns only when its work is done (nothing is posted
// or deferred unless a call says so). None of them may be called from the engine's threads: the
// engine reaches the frame only through the messages it posts.
#pragma once

#include <QRect>

#include "document/document.h"
#include "pattern/pattern_ops.h"
#include "platform/layout_units.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kv {

class PatternWindow;

// Edit commands that wait for a click into the grid.
using PendingClick = PendingClickOps;

class FrameServices {
 public:
  // The tool windows, once their subsystems create them (nullptr until then). Each subsystem sets
  // its own entry; every window may read them.
  QWidget* kitWindow = nullptr;
  QWidget* songWindow = nullptr;
  QWidget* patternListWindow = nullptr;
  QWidget* librarianWindow = nullptr;
  // The MDI client's rectangle on the screen, taken once after the frame was first shown; the tool
  // windows are placed from it.
  QRect mdiClientScreenRect;

  // The one open document.
  virtual Document& doc() = 0;
  // The frame as a widget: the owner of dialogs and message boxes, and the object to filter
  // events of. Windows must not cast it back to the frame.
  virtual QWidget* frameWidget() = 0;
  // The MDI client the pattern and tool windows live in.
  virtual QMdiArea* mdiClient() = 0;
  virtual LayoutUnits units() const = 0;
  // The grid-click operation that is waiting, if any (Clear Beat, Clear Line, the generator).
  virtual PendingClick& pendingClick() = 0;

  // The pattern windows' table, indexed by pattern index (number - 1).
  // Opens the MDI child of pattern `number`; only this counts OpenPatternWindows up.
  virtual PatternWindow* OpenPatternWindow(int number) = 0;
  // Destroys every open pattern window; the patterns stay.
  virtual void CloseAllPatternWindows() = 0;
  virtual PatternWindow* PatternWindowAt(int index) const = 0;
  // Clears the entry of a window that is closing by itself.
  virtual void ForgetPatternWindow(int index) = 0;
  // Moves a window to another index (pattern operations renumber the patterns).
  virtual void MovePatternWindow(int from, int to) = 0;
  // Destroys one pattern window without counting it out of OpenPatternWindows (the caller's
  // operation has counted already) and forgets every entry that still names it.
  virtual void DestroyPatternWindow(PatternWindow* window) = 0;
  // The window the last click activated (its first click only activates, it does not draw).
  virtual QWidget* clickActivatedWindow() const = 0;
  virtual void SetClickActivatedWindow(QWidget* window) = 0;

  // Menus and caption.
  // The pattern menu while a pattern window is active, the frame menu otherwise.
  virtual void ShowPatternMenu(bool patternMenu) = 0;
  // "Kelvorama Professional  - " and the file name or "<untitled>".
  virtual void SetFrameCaption() = 0;

  // Commands and the tool windows.
  // Runs a command of the program as the menus do.
  virtual void DispatchCommand(int command) = 0;
  // Restores the pattern list when it is an icon, else activates it.
  virtual void BringUpPatternList() = 0;
  // Sends `command` to a tool window (a refill) when it exists.
  virtual void SendToToolWindow(QWidget* window, int command) = 0;
  // A tool window starts as an icon; the first time it is restored it stays at its place unless
  // that covers a tool window open at that moment: then it moves to the nearest place that covers
  // none (or the least), inside the client as far as it fits.
  virtual void PlaceToolWindowWhenRestored(QMdiSubWindow* window) = 0;

  // The control bar's fields.
  virtual void SetPatternField(int number) = 0;
  virtual void SetTempoField(int tempo) = 0;
  // The loudness of the checked loudness button (30, 60, 90 or 127), or `fallback` when none is.
  virtual int CheckedLoudness(int fallback) const = 0;
  // Where the bar's controls are on the screen (their united rectangle): what no prompt may cover.
  virtual QRect ControlBarControlsOnScreen() const = 0;

  // Messages and questions.
  // Shows the numbered message box and returns when it is closed (answers 1).
  virtual int ShowMessage(int number) = 0;
  // The question about unsaved changes, as File Open asks it. 1: go on; 0: the user cancelled,
  // or answered Yes and the save did not happen (the caller stops).
  virtual int AskSaveChanges() = 0;

 protected:
  FrameServices() = default;
  ~FrameServices() = default;
  FrameServices(const FrameServices&) = delete;
  FrameServices& operator=(const FrameServices&) = delete;
};

}  // namespace kv
