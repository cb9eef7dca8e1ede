/*
 * Starts the frame with MIDI output going to the loopback device, drives its tool windows with
 * simulated mouse clicks, and reads the sounded notes back from the loopback log.
 */
#include "tests/song/tool_window_fixture.h"

#include <cstdlib>

#include <QMdiSubWindow>
#include <QTest>

#include "app/frame_window.h"
#include "engine/engine_api.h"
#include "platform/controls.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "song/tool_window.h"

namespace kvtest {

void ToolWindowFixture::SetUp() {
  // The device choice and the empty log come before the base SetUp, so that the program starts
  // with them.
  setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
  kv::WriteProfileString("Midi Settings", "Output", kv::kLoopbackOutputName, kv::ProfilePath());
  kv::ClearLoopbackOutputLog();
  FrameFixture::SetUp();
}

void ToolWindowFixture::TearDown() {
  KVSTOPPLAY();
  WaitForPlaybackEnd(2000);
  FrameFixture::TearDown();
}

void ToolWindowFixture::Restore(QWidget* window) {
  kv::BringUpToolWindow(frame(), window);
  QTest::qWait(5);
}

void ToolWindowFixture::Click(QWidget* window, int id) {
  QWidget* control = kv::FindControl(window, id);
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_NE(control, nullptr) << id;
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

bool ToolWindowFixture::WaitForPlaybackEnd(int timeoutMs) {
  return QTest::qWaitFor([this] { return !doc().playbackOn; }, timeoutMs);
}

QStringList ToolWindowFixture::Rows(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

std::vector<int> ToolWindowFixture::NoteOnKeys() {
  std::vector<int> keys;
  // Masking with 0xF0 drops the channel, so 0x99 counts as 0x90; velocity 0 means Note Off in MIDI
  // and is left out.
  for (const auto& m : kv::LoopbackOutputLog())
    if ((m.message.bytes[0] & 0xF0) == 0x90 && m.message.bytes[2] != 0) keys.push_back(m.message.bytes[1]);
  return keys;
}

}  // namespace kvtest
