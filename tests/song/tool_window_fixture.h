// A started program with its three tool windows of the song folder at hand, and the engine's
// loopback output configured as the MIDI device.
#pragma once

#include <vector>

#include <QListWidget>
#include <QStringList>

#include "engine/loopback_devices.h"
#include "song/librarian_window.h"
#include "song/pattern_list_window.h"
#include "song/song_window.h"
#include "tests/frame/frame_fixture.h"

namespace kvtest {

class ToolWindowFixture : public FrameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  kv::SongWindow* song() { return static_cast<kv::SongWindow*>(frame().songWindow); }
  kv::PatternListWindow* patternList() { return static_cast<kv::PatternListWindow*>(frame().patternListWindow); }
  kv::LibrarianWindow* librarian() { return static_cast<kv::LibrarianWindow*>(frame().librarianWindow); }

  // Restores the tool window from its icon and activates it, as a double click on the icon does.
  void Restore(QWidget* window);
  // Clicks the control `id` of `window` with the mouse.
  void Click(QWidget* window, int id);
  // Waits for the engine's stop to have reached the frame.
  bool WaitForPlaybackEnd(int timeoutMs = 10000);

  static QStringList Rows(const QListWidget* list);
  // The keys of the Note On messages the loopback output has received, in order.
  static std::vector<int> NoteOnKeys();
};

}  // namespace kvtest
