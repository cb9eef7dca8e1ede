/*
 * Checks how window messages are delivered: posted ones wait for the event loop, while sent ones
 * arrive before the call returns. Windows are addressed by class name, without regard to case. The
 * recording windows keep what arrives, so the tests can check number, order and content.
 */
#include <thread>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/window_messages.h"
#include "tests/platform/recording_window.h"

namespace kv {
namespace {

TEST(WindowMessages, PostsFromAnotherThreadReachTheWindowOfThatClassInTheEventLoop) {
  kvtest::RecordingWindow frame;
  kvtest::RecordingWindow other;
  SetWindowClass(&frame, "KvPro");
  SetWindowClass(&other, "Song");
  frame.show();
  other.show();
  std::thread engine([] {
    PostMessageToWindowClass("KvPro", 1225, 0, (3 << 16) | 2);
    BroadcastWindowMessage(2980);
  });
  // Joining first means both posts are done before the check, so an empty list cannot come from a
  // late thread.
  engine.join();
  EXPECT_TRUE(frame.received.empty());  // nothing arrives outside the event loop
  QTest::qWait(50);
  ASSERT_EQ(frame.received.size(), 2u);
  EXPECT_EQ(frame.received[0].message, 1225);
  EXPECT_EQ(frame.received[0].lParam, (3 << 16) | 2);
  EXPECT_EQ(frame.received[1].message, 2980);
  // Only the broadcast arrives here, since 1225 was addressed to the other class.
  ASSERT_EQ(other.received.size(), 1u);
  EXPECT_EQ(other.received[0].message, 2980);
}

TEST(WindowMessages, FindsWindowsByClassWithoutRegardToCase) {
  QWidget frame;
  SetWindowClass(&frame, "KvPro");
  frame.show();
  EXPECT_EQ(FindWindowByClass("kvpro"), &frame);
  EXPECT_EQ(FindWindowByClass("Librarian"), nullptr);
}

TEST(WindowMessages, SendDeliversAtOnce) {
  kvtest::RecordingWindow w;
  SendCommand(&w, 30);
  ASSERT_EQ(w.received.size(), 1u);
  EXPECT_EQ(CommandId(w.received[0]), 30);
}

}  // namespace
}  // namespace kv
