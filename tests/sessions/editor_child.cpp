// The program as its users start it, through its own entry (RunProgram), with a user of the tests'
// own at the mouse. Once the document is the one to edit (KVTEST_EDIT_WHEN: "file" for the project
// named on the command line or given by a session, "start" for the start-up document), it clicks
// the cells KVTEST_HITS names ("line,step;line,step") into pattern 1, and writes what the document
// then is, in the project format, to KVTEST_EXPECTED. Then it goes on running until it is ended.
#include <cstdlib>
#include <sstream>
#include <string>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/frame_window.h"
#include "app/program.h"
#include "document/project_file.h"
#include "pattern/grid_layout.h"
#include "pattern/pattern_window.h"
#include "platform/file_io.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

kv::FrameWindow* Frame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<kv::FrameWindow*>(w)) return frame;
  return nullptr;
}

void Click(kv::PatternWindow* w, int line, int step) {
  const kv::GridLayout g = w->ComputeLayout();
  const kv::CellBox c = kv::CellInside(g, line, step);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                    QPoint(g.gridLeft + c.left + c.width / 2, g.gridTop + c.top + c.height / 2));
}

void EditWhenReady() {
  kv::FrameWindow* frame = Frame();
  const bool ready = frame && frame->PatternWindowAt(0) &&
                     (Env("KVTEST_EDIT_WHEN") != "file" || !frame->doc().currentFilePath.empty());
  if (!ready) {
    QTimer::singleShot(50, &EditWhenReady);
    return;
  }
  QApplication::setActiveWindow(frame);
  // The user's first click into the window has made it the active one.
  frame->SetClickActivatedWindow(frame->PatternWindowAt(0));
  std::istringstream hits(Env("KVTEST_HITS"));
  std::string hit;
  while (std::getline(hits, hit, ';')) {
    const auto comma = hit.find(',');
    if (comma == std::string::npos) continue;
    Click(frame->PatternWindowAt(0), std::stoi(hit.substr(0, comma)), std::stoi(hit.substr(comma + 1)));
  }
  kv::WriteFileAtomically(Env("KVTEST_EXPECTED"), kv::EncodeProjectFile(frame->doc()));
}

void StartEditing() {
  QTimer::singleShot(0, &EditWhenReady);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartEditing)

int main(int argc, char** argv) {
  return kv::RunProgram(argc, argv);
}
