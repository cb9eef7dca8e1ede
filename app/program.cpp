#include "app/program.h"

#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <QApplication>
#include <QLayout>
#include <QLibrary>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include "app/autosave.h"
#include "app/command_line.h"
#include "app/configuration.h"
#include "app/control_bar.h"
#include "app/frame_window.h"
#include "app/nsm_session.h"
#include "app/open_file.h"
#include "app/recovery_dialog.h"
#include "app/show_message.h"
#include "app/startup_check.h"
#include "app/tool_windows.h"
#include "document/messages.h"
#include "document/undo_history.h"
#include "engine/device_config.h"
#include "engine_ui/engine_ui.h"
#include "kit/kit_file.h"
#include "pattern/pattern_window.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/pictures.h"

namespace kv {

bool LoadButtonLibrary() {
  static QLibrary library;
  if (library.isLoaded()) return true;
  // Beside the program in the build tree, in ../lib when installed; the loader's own search path
  // last. The loader does not search the program's RUNPATH for a library the Qt core opens.
  const QString folder = QCoreApplication::applicationDirPath();
  for (const QString& name : {folder + "/zkctrl", folder + "/../lib/zkctrl", QStringLiteral("zkctrl")}) {
    library.setFileName(name);
    if (library.load()) return true;
  }
  return false;
}

std::unique_ptr<FrameWindow> CreateMainWindows(Document& doc, bool visible) {
  if (!doc.undoHistory) doc.undoHistory = std::make_shared<UndoHistory>();
  // The engine's messages and errors from here on reach this frame and its message boxes.
  StartEngineUi();
  auto frame = std::make_unique<FrameWindow>(doc);
  LoadStartupKit(doc, [&doc](int number) { ShowMessage(doc, number); });
  // Without a window manager (a bare X server) a maximize request does nothing: fill the screen too.
  if (const QScreen* screen = frame->screen()) frame->setGeometry(screen->availableGeometry());
  if (visible)
    frame->showMaximized();
  else
    frame->layout()->activate();
  frame->LayoutChildren();
  frame->mdiClientScreenRect = QRect(frame->mdiClient()->mapToGlobal(QPoint(0, 0)), frame->mdiClient()->size());
  doc.nextPatternNumber = 1;
  frame->OpenPatternWindow(doc.nextPatternNumber);
  ++doc.nextPatternNumber;
  doc.openPatternWindows = 1;
  doc.patternCount = 1;
  CreateToolWindows(*frame);
  // The tool windows start as icons; the pattern window stays the active one.
  if (PatternWindow* first = frame->PatternWindowAt(0)) {
    frame->mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    frame->SetClickActivatedWindow(first);
  }
  frame->SetFrameCaption();
  // The start-up kit and the first pattern are where the program starts, not edits to take back.
  doc.undoHistory->Clear();
  return frame;
}

int RunProgram(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case CommandLine::Action::Help:
      std::cout << UsageText();
      return 0;
    case CommandLine::Action::Version:
      std::cout << VersionText();
      return 0;
    case CommandLine::Action::Usage:
      std::cerr << "kvpro: " << line.error << "\n" << UsageText();
      return kExitUsage;
    case CommandLine::Action::Run:
      break;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvorama Professional");
  SetApplicationModule("kvpro");

  std::unique_ptr<Document> doc(new (std::nothrow) Document);
  if (!doc) {
    ShowMessageBox(nullptr, QString::fromStdString(MessageText(21, 0)), "Kelvorama Professional", BoxButtons::Ok,
                   BoxIcon::Exclamation);
    return 0;
  }
  const bool buttonsLoaded = LoadButtonLibrary();
  if (int exitCode = 0; RunStartupCheckIfAsked(buttonsLoaded, exitCode)) return exitCode;
  // Under a session manager the configuration waits for the session: its first-start device dialog
  // would open JACK clients before the session has named them.
  const char* nsmUrl = std::getenv("NSM_URL");
  const bool inSession = nsmUrl && *nsmUrl;
  if (!inSession) ReadConfiguration();
  // With "Follow JACK Transport" the transport's client is there from the start, so that a start
  // from another program plays (in a session once the session has named the clients).
  if (!inSession) ApplyJackTransportSettings();
  std::unique_ptr<FrameWindow> frame = CreateMainWindows(*doc, !inSession);
  Autosave autosave(*doc, StateDirectory());
  WatchAutosave(autosave, *frame);
  // What a start without a session does once the loop runs, so that the questions and dialogs have
  // a shown frame to belong to: the recovery question first, then the file named on the command line.
  auto runAlone = [&frame, &autosave, &app, file = line.file] {
    OfferRecovery(*frame, autosave, StateDirectory());
    if (!file.empty()) OpenFileOfAnyKind(*frame, file);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  };
  std::unique_ptr<NsmSession> session;
  if (inSession) {
    if (!line.file.empty())
      std::cerr << "kvpro: in a session the session decides the project; " << line.file << " is not opened\n";
    // The hidden frame is no reason to end when a dialog shown meanwhile closes.
    QApplication::setQuitOnLastWindowClosed(false);
    session = std::make_unique<NsmSession>(*frame, autosave, nsmUrl, argv[0], [&frame, runAlone] {
      QApplication::setQuitOnLastWindowClosed(true);
      ReadConfiguration();
      ApplyJackTransportSettings();
      frame->showMaximized();
      runAlone();
    });
  } else {
    QTimer::singleShot(0, frame.get(), runAlone);
  }
  app.exec();
  // Leaving the loop is a clean exit: the user answered the question about unsaved changes, or
  // the session manager ended the program.
  autosave.Finish();
  session.reset();
  frame.reset();
  return 0;
}

}  // namespace kv
