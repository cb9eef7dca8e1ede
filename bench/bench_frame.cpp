// How long the program takes from its start to the first painted frame, and how long one paint of a
// full 16 x 4 pattern window takes, offscreen. A timing harness, not a test: it prints its numbers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>

#include "app/frame_window.h"
#include "app/program.h"
#include "document/document.h"
#include "pattern/pattern_window.h"
#include "platform/message_box.h"
#include "platform/pictures.h"

namespace {

// Builds the main windows on a fresh document and paints them once for the start figure, then
// fills pattern 0 and repaints its window 200 times for the paint figures. The clock starts just
// before QApplication is built, so toolkit start-up counts in the first figure and the making of
// the config folder does not.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper of the two middle values: index 100 of the 200 paints. The
  // vector must not be empty.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication picks its platform; the 0 lets a value already in the environment win.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const auto config = std::filesystem::temp_directory_path() / "kvpro-bench-config";
  std::filesystem::create_directories(config);
  setenv("KVPRO_CONFIG_DIR", config.c_str(), 1);

  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  kv::SetApplicationModule("kvpro");
  kv::SetUnscriptedMessageBoxAnswer(kv::IDNO);
  kv::LoadButtonLibrary();
  auto doc = std::make_unique<kv::Document>();
  auto frame = kv::CreateMainWindows(*doc);
  frame->repaint();
  kv::PatternWindow* window = frame->PatternWindowAt(0);
  window->repaint();
  const double startToFirstPaintMs = sinceStart.nsecsElapsed() / 1e6;

  doc->divisionsPerBeat = 16;
  doc->beatsPerMeasure = 4;
  // The modulo keeps each value within 1 to 127, so no cell is left at 0.
  for (int line = 0; line < kv::kLines; ++line)
    for (int step = 0; step < 64; ++step)
      doc->store.Set(0, line, step, static_cast<std::uint8_t>(1 + (line * 64 + step) % 127));
  window->parentWidget()->resize(1280, 720);
  // Delivers the pending resize events here, outside the timed repaints.
  QApplication::processEvents();

  std::vector<double> paints;
  for (int i = 0; i < 200; ++i) {
    QElapsedTimer t;
    t.start();
    window->repaint();
    paints.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("start to first painted frame: %.1f ms\n", startToFirstPaintMs);
  std::printf("paint of a full 16 x 4 pattern window (%dx%d): median %.3f ms, max %.3f ms over %zu paints\n",
              window->width(), window->height(), Median(paints), *std::max_element(paints.begin(), paints.end()),
              paints.size());
  frame.reset();
  return 0;
}
