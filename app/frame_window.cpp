/*
 * Joins the menus, the control bar and the MDI children into the main window. Menu items, the undo
 * keys and WM_COMMAND messages all end in DispatchCommand, while the engine's messages come in
 * through event(), which unpacks them for the On... handlers. patternWindows_ maps a pattern's
 * index to its window; activePattern_, clickActivated_ and doc_.openPatternWindows describe the
 * same windows, so code that opens or destroys one must update them together. Two menu sets are
 * built once, and InstallMenus swaps them on the bar.
 */
#include "app/frame_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStandardPaths>

#include "app/control_bar.h"
#include "app/file_commands.h"
#include "app/file_drops.h"
#include "app/menus.h"
#include "app/recent_files.h"
#include "app/show_message.h"
#include "document/commands.h"
#include "document/file_commands_core.h"
#include "document/undo_history.h"
#include "engine/engine_api.h"
#include "pattern/pattern_window.h"
#include "pattern/playback.h"
#include "pattern/record_hit.h"
#include "platform/classic_look.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/fonts.h"
#include "platform/mdi_accessible.h"
#include "platform/pictures.h"
#include "platform/window_messages.h"
#include "platform/window_placement.h"
#include "song/song_window.h"

namespace kv {

namespace {

// The folder of the open project; before one is opened or saved, that of the last project, else the
// user's documents.
QString ProjectFolder(const Document& doc) {
  std::vector<std::string> projects = ReadRecentFiles(ProfilePath());
  // The open project goes to the front, so its folder wins whenever it exists.
  if (!doc.currentFilePath.empty()) projects.insert(projects.begin(), doc.currentFilePath);
  for (const std::string& project : projects) {
    // The folder is tested, not the file: a deleted project still names a usable folder, and a
    // vanished folder passes the choice to the next project.
    const QDir folder = QFileInfo(QString::fromStdString(project)).absoluteDir();
    if (folder.exists()) return folder.absolutePath();
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

// The order of the steps counts. The layout units are measured from the MDI client's font and the
// bar is built with them; both menu sets and the undo keys must exist before InstallMenus, which
// puts up the first and switches the second.
FrameWindow::FrameWindow(Document& doc) : doc_(doc) {
  SetWindowClass(this, "KvPro");
  setObjectName("KvPro");
  setWindowTitle("Kelvorama Professional");
  setWindowIcon(QIcon(LoadModuleIcon("kvpro", "AA_1")));

  auto* client = new QWidget(this);
  setCentralWidget(client);
  // The bar and every MDI child keep the classic look; the menus follow the desktop.
  client->setPalette(ClassicPalette());
  mdiClient_ = new QMdiArea(client);
  mdiClient_->setObjectName("mdiclient");
  mdiClient_->setBackground(kClassicWorkspace);
  const QFontMetrics metrics(mdiClient_->font());
  units_ = LayoutUnitsFor(AverageCharWidth(metrics), metrics.height());
  connect(mdiClient_, &QMdiArea::subWindowActivated, this, &FrameWindow::OnMdiActivated);
  MakeMdiAccessible(mdiClient_);

  controlBar_ = new ControlBar(doc_, units_, this, client);
  // Stays hidden until LayoutChildren first places it; resizeEvent takes a hidden bar to mean that
  // there is no layout to renew yet.
  controlBar_->hide();

  frameMenus_ = BuildMenus(MenuTable(false), this);
  patternMenus_ = BuildMenus(MenuTable(true), this);
  for (auto* menus : {&frameMenus_, &patternMenus_}) {
    for (QMenu* menu : *menus) {
      connect(menu, &QMenu::triggered, this, [this](QAction* a) {
        // An action without a command number gives 0 and is passed over.
        if (const int command = ActionCommand(a)) DispatchCommand(command);
      });
    }
    // The "&Window" popup lists the MDI children after its own items.
    QMenu* windowMenu = (*menus)[menus->size() - 2];
    // Filled at each opening, so titles and the check mark show the children as they are at that
    // moment.
    connect(windowMenu, &QMenu::aboutToShow, this, [this, windowMenu] { FillWindowMenu(windowMenu); });
  }
  AddUndoKeys();
  InstallMenus(false);
  ShowRecentFiles();
  fileDrops_ = InstallFileDrops(*this);
  if (doc_.undoHistory) {
    // Lets the undo history ask which patterns have a window; the table is read at the time of the
    // call, not now.
    doc_.undoHistory->SetWindowProbe([this] {
      PatternWindowSet open;
      for (int i = 0; i < kMaxPatterns; ++i) open.set(static_cast<std::size_t>(i), patternWindows_[i] != nullptr);
      return open;
    });
  }
}

FrameWindow::~FrameWindow() {
  // The probe holds a pointer to this frame, so it is withdrawn before the frame is gone.
  if (doc_.undoHistory) doc_.undoHistory->SetWindowProbe(nullptr);
  if (doc_.playbackOn) KVSTOPPLAY();
  // Taking the children down changes the active MDI child; nobody may react to that once the
  // frame itself is gone.
  mdiClient_->disconnect();
}

void FrameWindow::InstallMenus(bool patternMenu) {
  const auto& menus = patternMenu ? patternMenus_ : frameMenus_;
  QMenuBar* bar = menuBar();
  // Takes the menus off the bar without deleting them, so both sets can be swapped as often as
  // needed.
  bar->clear();
  // The last menu of the set is left out here, as it goes to the corner bar below.
  for (std::size_t i = 0; i + 1 < menus.size(); ++i) bar->addMenu(menus[i]);
  // "&Help" stands at the right end of the menu bar.
  auto* helpBar = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
  // The corner bar is made on the first call and reused afterwards.
  if (!helpBar) {
    helpBar = new QMenuBar(bar);
    helpBar->setObjectName("HelpMenuBar");
    bar->setCornerWidget(helpBar, Qt::TopRightCorner);
  }
  helpBar->clear();
  helpBar->addMenu(menus.back());
  showsPatternMenu_ = patternMenu;
  // The pattern menu's own Undo and Redo carry the same keys: one action per key at a time.
  for (QAction* a : undoKeys_) a->setEnabled(!patternMenu);
}

void FrameWindow::AddUndoKeys() {
  for (const int command : {cmd::Undo, cmd::Redo}) {
    auto* action = new QAction(this);
    action->setData(command);
    action->setShortcuts(MenuShortcuts(command));
    // Every window inside the frame, whichever has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { DispatchCommand(command); });
    addAction(action);
    undoKeys_.push_back(action);
  }
}

void FrameWindow::RememberRecentFile(const std::string& path) {
  if (path.empty() || !remembersRecentFiles_) return;
  AddRecentFile(path, ProfilePath());
  ShowRecentFiles();
}

void FrameWindow::ShowRecentFiles() {
  const std::vector<std::string> recent = ReadRecentFiles(ProfilePath());
  for (const bool patternMenu : {false, true}) {
    QMenu* menu = FileMenu(patternMenu);
    // actions() returns a copy of the list, so items can be removed from the menu during the loop.
    for (QAction* a : menu->actions()) {
      const int command = ActionCommand(a);
      if ((command >= cmd::RecentFile1 && command <= cmd::RecentFileLast) || a->objectName() == "RecentFilesEnd") {
        menu->removeAction(a);
        // Deleted later because the item may be the one just chosen: OpenRecentFileCommand comes
        // here for a vanished file while that item's signal is still being delivered.
        a->deleteLater();
      }
    }
    // With no recent files the separator goes too, and the menu is left with its own items.
    if (recent.empty()) continue;
    QAction* exit = nullptr;
    for (QAction* a : menu->actions())
      if (ActionCommand(a) == cmd::Exit) exit = a;
    // Each item is inserted before Exit, which keeps the list's order: three files give items 1,
    // 2, 3, the separator, then Exit. Without an Exit item the pointer is null and they are
    // appended.
    for (int i = 0; i < static_cast<int>(recent.size()); ++i) {
      auto* item =
          new QAction(QString::fromStdString(RecentFileMenuText(i, recent[static_cast<std::size_t>(i)])), menu);
      item->setData(cmd::RecentFile1 + i);
      item->setStatusTip(QString::fromStdString(recent[static_cast<std::size_t>(i)]));
      menu->insertAction(exit, item);
    }
    QAction* end = menu->insertSeparator(exit);
    // The separator has no command number; this name is how the next call finds and removes it.
    end->setObjectName("RecentFilesEnd");
  }
}

void FrameWindow::ShowPatternMenu(bool patternMenu) {
  if (patternMenu != showsPatternMenu_) InstallMenus(patternMenu);
}

void FrameWindow::FillWindowMenu(QMenu* menu) {
  // Keep the four fixed items, then list the children numbered from 4100.
  const auto actions = menu->actions();
  // Indexes 0 to 3 are the fixed items; the rest are the separator and children from the last
  // opening.
  for (int i = 4; i < actions.size(); ++i) {
    menu->removeAction(actions[i]);
    actions[i]->deleteLater();
  }
  const auto windows = mdiClient_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  menu->addSeparator();
  int n = 0;
  for (QMdiSubWindow* w : windows) {
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(w->windowTitle()));
    // The number is the child's place in creation order, the same order in which DispatchCommand
    // looks it up: the third child shows as "&3" and carries FirstMdiChild + 2.
    a->setData(cmd::FirstMdiChild + n);
    a->setCheckable(true);
    a->setChecked(w == mdiClient_->activeSubWindow());
    ++n;
  }
}

// A tool window and no active child at all both give a null `next`. Leaving a pattern window puts
// the frame menu up even when another pattern window follows; that window's OnActivated runs last,
// with activePattern_ already naming it.
void FrameWindow::OnMdiActivated(QMdiSubWindow* window) {
  auto* next = window ? qobject_cast<PatternWindow*>(window->widget()) : nullptr;
  if (next == activePattern_) return;
  if (activePattern_) {
    clickActivated_ = nullptr;
    InstallMenus(false);
  }
  activePattern_ = next;
  if (next) next->OnActivated();
}

void FrameWindow::SetFrameCaption() {
  setWindowTitle(QString::fromStdString(FrameCaptionText(doc_)));
  // The caption follows the project's file, and so does the folder every file dialog opens in.
  SetFileDialogFolder(ProjectFolder(doc_));
}

// `number` counts from 1 and must not exceed kMaxPatterns, as it indexes the table unchecked.
PatternWindow* FrameWindow::OpenPatternWindow(int number) {
  auto* window = new PatternWindow(*this, number - 1);
  QMdiSubWindow* sub = mdiClient_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowIcon(QIcon(LoadModuleIcon("kvpro", "PATTERN")));
  // Three quarters of the client, but at least 360 by 300: a client of 400 by 800 gives 300 by
  // 600, which becomes 360 by 600.
  const QSize size(mdiClient_->width() * 3 / 4, mdiClient_->height() * 3 / 4);
  sub->resize(size.expandedTo(QSize(360, 300)));
  if (number == 1) sub->move(0, 0);
  // Table and count are set before the window is shown, because activating it calls
  // OnMdiActivated, and through it the window's OnActivated, before this method returns.
  patternWindows_[number - 1] = window;
  ++doc_.openPatternWindows;
  clickActivated_ = window;
  sub->show();
  mdiClient_->setActiveSubWindow(sub);
  window->setFocus();
  return window;
}

void FrameWindow::CloseAllPatternWindows() {
  for (int i = 0; i < kMaxPatterns; ++i) {
    if (PatternWindow* w = patternWindows_[i]) {
      // The pointers are cleared before the delete, since taking down a child can activate another
      // and call OnMdiActivated, which must not meet a window being destroyed.
      patternWindows_[i] = nullptr;
      if (activePattern_ == w) activePattern_ = nullptr;
      if (clickActivated_ == w) clickActivated_ = nullptr;
      // Destroyed without a close, so the window's own close handling does not count it again.
      w->DetachFromFrame();
      // The parent is the MDI subwindow; deleting it takes the pattern window along.
      delete w->parentWidget();
    }
  }
  doc_.openPatternWindows = 0;
  // With activePattern_ cleared by hand, OnMdiActivated sees no change and leaves the menus alone,
  // so the frame menu is put up here.
  if (!activePattern_) InstallMenus(false);
}

// The two indexes must differ, or the second line would empty the entry just written. A window
// still entered at `to` is dropped from the table but not destroyed, so the caller deals with it
// first.
void FrameWindow::MovePatternWindow(int from, int to) {
  patternWindows_[to] = patternWindows_[from];
  patternWindows_[from] = nullptr;
  if (patternWindows_[to]) patternWindows_[to]->SetPatternIndex(to);
}

void FrameWindow::DestroyPatternWindow(PatternWindow* window) {
  if (!window) return;
  for (PatternWindow*& entry : patternWindows_)
    if (entry == window) entry = nullptr;
  if (activePattern_ == window) activePattern_ = nullptr;
  if (clickActivated_ == window) clickActivated_ = nullptr;
  window->DetachFromFrame();
  delete window->parentWidget();
  // Deleting the active child may already have made another pattern window active; the frame menu
  // comes only when none has taken over.
  if (!activePattern_) InstallMenus(false);
}

// Sets the icons in one row along the client's lower edge, in creation order: with icons 160 wide
// they start at 0, 160, 320. The row does not wrap.
void FrameWindow::ArrangeIcons() {
  int x = 0;
  for (QMdiSubWindow* w : mdiClient_->subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized()) continue;
    w->move(x, mdiClient_->height() - w->height());
    x += w->width();
  }
}

// Activation history runs from the window used longest ago to the one in use, which stands last.
QList<QMdiSubWindow*> FrameWindow::ArrangedWindows() const {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : mdiClient_->subWindowList(QMdiArea::ActivationHistoryOrder))
    if (w->isVisible() && !w->isMinimized()) windows << w;
  return windows;
}

// `frames` holds one rectangle for each window, in the same order. Raising them in turn leaves the
// last on top, until the window that was current is activated again.
void FrameWindow::PlaceWindows(const QList<QMdiSubWindow*>& windows, const std::vector<QRect>& frames) {
  // Unlike activeSubWindow, this names a window even while the frame itself is not the active one.
  QMdiSubWindow* active = mdiClient_->currentSubWindow();
  for (qsizetype i = 0; i < windows.size(); ++i) {
    // A maximised window must leave that state first, or the state would decide its size instead
    // of the rectangle.
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(frames[static_cast<std::size_t>(i)]);
    windows[i]->raise();
  }
  if (active) mdiClient_->setActiveSubWindow(active);
}

// The list keeps its activation order, so the window in use is raised last and lies in front. The
// step is where the front entry's content begins below its frame's top edge, or 24 when it has no
// content widget.
void FrameWindow::CascadeWindows() {
  const QList<QMdiSubWindow*> windows = ArrangedWindows();
  if (windows.isEmpty()) return;
  std::vector<QSize> sizes, minimums;
  for (const QMdiSubWindow* w : windows) {
    sizes.push_back(w->size());
    // In each direction the larger of the hinted and the set minimum counts.
    minimums.push_back(w->minimumSizeHint().expandedTo(w->minimumSize()));
  }
  // One title bar further down for each window, so every title stays in sight.
  const int step = windows.front()->widget() ? windows.front()->widget()->geometry().top() : 24;
  PlaceWindows(windows, CascadeFrames(sizes, minimums, mdiClient_->viewport()->rect(), step));
}

void FrameWindow::TileWindows() {
  // The window in use takes the first place.
  QList<QMdiSubWindow*> windows = ArrangedWindows();
  std::reverse(windows.begin(), windows.end());
  std::vector<QSize> minimums;
  for (const QMdiSubWindow* w : windows) minimums.push_back(w->minimumSizeHint().expandedTo(w->minimumSize()));
  PlaceWindows(windows, TileFrames(minimums, mdiClient_->viewport()->rect()));
}

void FrameWindow::BringUpPatternList() {
  if (!patternListWindow) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(patternListWindow->parentWidget())) {
    if (sub->isMinimized()) sub->showNormal();
    mdiClient_->setActiveSubWindow(sub);
  }
}

void FrameWindow::SendToToolWindow(QWidget* window, int command) {
  if (window) SendCommand(window, command);
}

void FrameWindow::PlaceToolWindowWhenRestored(QMdiSubWindow* window) {
  // The window is also the connection's context, so the connection ends with it.
  connect(window, &QMdiSubWindow::windowStateChanged, window,
          [this, window](Qt::WindowStates before, Qt::WindowStates now) {
            // Acts only on the change from icon to normal size. A restore straight to maximised is
            // passed over and does not use up the one placing.
            if (!(before & Qt::WindowMinimized) || (now & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
            if (window->property("kvPlaced").toBool()) return;
            // The mark lives on the window itself, so later restores keep whatever place the user
            // has given it.
            window->setProperty("kvPlaced", true);
            std::vector<QRect> open;
            // Only tool windows in view count as obstacles; pattern windows may be covered.
            for (const QMdiSubWindow* other : mdiClient_->subWindowList())
              if (other != window && other->isVisible() && !other->isMinimized() &&
                  !qobject_cast<PatternWindow*>(other->widget()))
                open.push_back(other->geometry());
            // Where the children show, as the client is now: the frame may have changed its size since.
            window->move(FramePositionBeside(window->geometry(), mdiClient_->viewport()->rect(), open));
          });
}

void FrameWindow::LayoutChildren() {
  QWidget* client = centralWidget();
  const int w = client->width(), h = client->height(), barHeight = controlBar_->BarHeight();
  // A client lower than the bar gives height 0: 20 high with a bar of 40 would otherwise give -20.
  mdiClient_->setGeometry(0, barHeight, w, std::max(0, h - barHeight));
  controlBar_->setGeometry(0, 0, w, barHeight);
  controlBar_->raise();
  controlBar_->show();
}

void FrameWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (!isMinimized() && controlBar_->isVisible()) LayoutChildren();
}

void FrameWindow::closeEvent(QCloseEvent* e) {
  // The kv:: is needed, as the member of the same name hides the free function inside the class.
  if (!kv::AskSaveChanges(*this)) {
    e->ignore();
    return;
  }
  // Stopped only after the question, so a cancelled close leaves the music playing.
  if (doc_.playbackOn) KVSTOPPLAY();
  e->accept();
}

// Whatever AsWindowMessage recognises ends here, unknown numbers included; other events go on to
// Qt's own handling.
bool FrameWindow::event(QEvent* e) {
  const WindowMessage* m = AsWindowMessage(e);
  if (!m) return QMainWindow::event(e);
  switch (m->message) {
    case WM_COMMAND:
      DispatchCommand(CommandId(*m));
      break;
    case WMU_POSITION:
      // Two 16-bit values share lParam, the beat in the low half and the pattern number in the
      // high half: 0x00030002 is beat 2 of pattern 3.
      OnPosition(static_cast<int>(m->lParam & 0xFFFF), static_cast<int>((m->lParam >> 16) & 0xFFFF));
      break;
    case WMU_RECORD_NOTE:
      OnRecordNote(static_cast<int>(m->wParam), static_cast<int>(m->lParam & 0xFFFF),
                   static_cast<int>((m->lParam >> 16) & 0xFFFF));
      break;
    case WMU_PLAY_STOPPED:
      OnPlayStopped();
      break;
    case WMU_CLOCK_WAITING:
      controlBar_->ShowClockWaiting(m->wParam != 0);
      break;
    case WMU_CLOCK_TEMPO:
      // The bar now shows a tempo that is not the document's; the flag tells OnPlayStopped to put
      // doc_.tempo back.
      following_ = true;
      controlBar_->SetTempoField(static_cast<int>(m->wParam));
      break;
    case WMU_TRANSPORT_START:
      OnTransportStart();
      break;
    case WMU_SONG_ENTRY:
      if (songWindow) SendWindowMessage(songWindow, WMU_SONG_ENTRY, m->wParam);
      break;
    default:
      break;
  }
  return true;
}

void FrameWindow::OnPosition(int beat, int patternNumber) {
  playIconToggle_ = !playIconToggle_;
  controlBar_->SetPatternField(patternNumber);
  controlBar_->SetBeatField(beat);
  controlBar_->ShowPlayIcon(playIconToggle_ ? "PLAY2" : "PLAY1");
  // The last beat of a measure arms the step and the next position message sends it. With 4 beats,
  // beat 4 arms and the following beat 1 sends. Testing before arming matters: the other way
  // round, the step would go out on beat 4 itself.
  if (songStepArmed_ && doc_.songModeOn) {
    SendWindowMessage(songWindow, WMU_SONG_STEP);
    songStepArmed_ = false;
  }
  if (beat == doc_.beatsPerMeasure) songStepArmed_ = true;
}

void FrameWindow::OnRecordNote(int step, int key, int velocity) {
  const RecordedHit hit = RecordNote(doc_, key, step, velocity);
  // Only the cell that was written is repainted, and only if its pattern has a window; the note is
  // in the document either way.
  if (hit.written)
    if (PatternWindow* w = patternWindows_[hit.pattern]) w->PaintCell(hit.line, hit.step);
}

void FrameWindow::OnPlayStopped() {
  songStepArmed_ = false;
  doc_.songModeOn = false;
  doc_.playbackOn = false;
  controlBar_->SetBeatField(1);
  controlBar_->ShowPlayIcon("AA_1");
  controlBar_->ShowClockWaiting(false);
  // The field showed the followed tempo: it shows the document's own again.
  if (following_) controlBar_->SetTempoField(doc_.tempo);
  following_ = false;
  // Comes last because the box waits for the user: by then the flags and the bar already show the
  // stopped state.
  if (TakeUnknownKeyReport(doc_)) kv::ShowMessage(doc_, 100);
}

void FrameWindow::OnTransportStart() {
  // The JACK transport started while nothing plays: what Play plays does, the song when the song
  // window is the active one, else the active pattern. Not while a dialog holds the program (the
  // transport then goes on without it).
  if (doc_.playbackOn || QApplication::activeModalWidget()) return;
  const QMdiSubWindow* active = mdiClient_->activeSubWindow();
  QWidget* window = active ? active->widget() : nullptr;
  // The null test matters: with no active child and no song window yet, both pointers are null and
  // would compare equal.
  if (window && window == songWindow) {
    SendCommand(songWindow, kSongPlay);
  } else if (auto* pattern = qobject_cast<PatternWindow*>(window)) {
    SendCommand(pattern, cmd::Play);
  } else {
    // Neither kind of window is active, so playback starts directly; song mode is switched off
    // first because a pattern is to play.
    doc_.songModeOn = false;
    StartPlayback(doc_, PLAY_PATTERN);
  }
}

void FrameWindow::SetPatternField(int number) {
  controlBar_->SetPatternField(number);
}
void FrameWindow::SetTempoField(int tempo) {
  controlBar_->SetTempoField(tempo);
}
int FrameWindow::CheckedLoudness(int fallback) const {
  return controlBar_->CheckedLoudness(fallback);
}
QRect FrameWindow::ControlBarControlsOnScreen() const {
  // Starts empty and grows by each visible control, nested ones included; with none visible the
  // result is an empty rectangle.
  QRect controls;
  for (const QWidget* control : controlBar_->findChildren<QWidget*>())
    if (control->isVisible()) controls |= QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
  return controls;
}
int FrameWindow::ShowMessage(int number) {
  return kv::ShowMessage(doc_, number);
}
int FrameWindow::AskSaveChanges() {
  return kv::AskSaveChanges(*this);
}

}  // namespace kv
