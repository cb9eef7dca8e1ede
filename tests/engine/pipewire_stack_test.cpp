// A PipeWire desktop, headless: the test program's own session (bus, pipewire, wireplumber,
// pipewire-pulse, a null sink) and no JACK server, as when a program is started without pw-jack.
// The built-in synthesizer plays through pulse with no setting, and is heard again after the sound
// server restarts, whether it restarted between two playbacks or during one; while the server is
// down, Play says so. The hint for the missing JACK ports is given against the real server.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/devices.h"
#include "engine/engine_errors.h"
#include "engine/pipewire_hint.h"
#include "engine_ui/engine_ui.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/notifier_sink.h"
#include "tests/engine/pipewire_session.h"
#include "tests/engine/pulse_capture.h"

namespace {

using namespace std::chrono_literals;

// Louder than any noise of a silent sink, well below a hi-hat at full velocity (about 0.3).
constexpr float kHeard = 0.05f;
// Generous: the machine may be busy, and the server resamples and buffers.
constexpr int kWaitSeconds = 10;

class PipeWireStack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new kvtest::PipeWireSession; }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    // A broken set-up must show: no session is a failure, never a skip.
    ASSERT_TRUE(session->Running() || session->StartServer()) << "no PipeWire session: " << session->Error();
    std::remove(kv::ProfilePath().c_str());
    kv::StartEngineUi();
    kv::WriteProfileString("Midi Settings", "Output", kv::kBuiltInSynthName, kv::ProfilePath());
    kv::ClearShownMessageBoxes();
    kv::SetUnscriptedMessageBoxAnswer(kv::IDOK);
    // A closed hi-hat at full velocity on every step.
    doc.kit.SetKey(0, 42);
    for (int c = 0; c < 16; ++c) doc.store.Set(0, 0, c, 127);
  }
  void TearDown() override {
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
  }
  std::int16_t Play() {
    return KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), 4, 120, kv::PLAY_PATTERN, &doc.currentPattern, 10, 4,
                      doc.stepTable.data(), doc.songPlayBuffer.data(), 0);
  }
  // Plays for a moment, hearing the synthesizer on the sink, and stops.
  void PlayAndHear(const char* when) {
    kvtest::PulseCapture capture(kvtest::PipeWireSession::kSinkName);
    ASSERT_TRUE(capture.Open()) << capture.Error();
    ASSERT_TRUE(capture.WaitUntilRecording(kWaitSeconds)) << "the sink's monitor delivers nothing";
    capture.ResetPeak();
    ASSERT_EQ(Play(), 1) << when;
    EXPECT_TRUE(capture.WaitForSound(kHeard, kWaitSeconds))
        << when << ": the synthesizer played silently (loudest sample " << capture.Peak() << ")";
    KVSTOPPLAY();
    kv::WaitForRetiredPlayback();
  }
  void RestartServer() {
    session->StopServer();
    ASSERT_TRUE(session->StartServer()) << session->Error();
  }

  static kvtest::PipeWireSession* session;
  kv::Document doc;
  kvtest::RecordingSink sink;
};

kvtest::PipeWireSession* PipeWireStack::session = nullptr;

TEST_F(PipeWireStack, WithoutAJackServerTheHintNamesPwJack) {
  EXPECT_TRUE(kv::PipeWireRunning());
  EXPECT_EQ(kv::PipeWireJackHint("kvpro"),
            "PipeWire is running, but no JACK server answers: start \"pw-jack kvpro\" to use PipeWire's JACK ports.");
  session->StopServer();
  EXPECT_FALSE(kv::PipeWireRunning()) << "a server that has gone is not running";
  EXPECT_EQ(kv::PipeWireJackHint("kvpro"), "");
}

TEST_F(PipeWireStack, TheSynthesizerPlaysThroughPulseWithNoSetting) {
  PlayAndHear("the first playback");
  EXPECT_TRUE(kv::ShownMessageBoxes().empty());
}

TEST_F(PipeWireStack, AfterTheServerRestartsBetweenPlaybacksTheNextPlayIsHeard) {
  PlayAndHear("before the restart");
  RestartServer();
  PlayAndHear("after the restart");
  EXPECT_TRUE(kv::ShownMessageBoxes().empty()) << kv::ShownMessageBoxes()[0].text.toStdString();
}

TEST_F(PipeWireStack, AServerRestartingDuringPlaybackEndsItWithTheMessageAndTheNextPlayIsHeard) {
  ASSERT_EQ(Play(), 1);
  std::this_thread::sleep_for(500ms);
  RestartServer();
  ASSERT_TRUE(sink.WaitForMessage(kv::WMU_PLAY_STOPPED, 5000ms)) << "the playback went on silently";
  kv::WaitForRetiredPlayback();
  bool told = false;
  for (const auto& item : sink.Items())
    told |= item.kind == kv::NotifierItem::Kind::Error && item.message == kv::kErrorDeviceLost;
  EXPECT_TRUE(told) << "no message for the lost output";
  PlayAndHear("after the restart");
}

TEST_F(PipeWireStack, PlayWhileTheServerIsDownSaysSoAndPlaysOnceItIsBack) {
  PlayAndHear("before the server stops");
  session->StopServer();
  EXPECT_EQ(Play(), 0) << "a playback started on no sound server";
  ASSERT_EQ(kv::ShownMessageBoxes().size(), 1u);
  const std::string text = kv::ShownMessageBoxes()[0].text.toStdString();
  EXPECT_EQ(text.rfind("The built-in synthesizer could not open an audio output (tried: ", 0), 0u) << text;
  ASSERT_TRUE(session->StartServer()) << session->Error();
  PlayAndHear("once the server is back");
}

}  // namespace
