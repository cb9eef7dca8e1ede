// The client id a session gives names the program's JACK clients, on a JACK server of the test's
// own (dummy driver): the MIDI output that a playback opens and the built-in synthesizer's audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <jack/jack.h>

#include "app/autosave.h"
#include "app/frame_window.h"
#include "app/nsm_session.h"
#include "app/program.h"
#include "engine/builtin_synth.h"
#include "engine/devices.h"
#include "engine/engine_api.h"
#include "engine/jack_client_name.h"
#include "engine/jack_midi_devices.h"
#include "engine/playback.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/profile.h"
#include "tests/engine/jack_server.h"
#include "tests/engine/jack_test_clients.h"
#include "tests/sessions/fake_nsm_server.h"
#include "tests/sessions/session_test_support.h"
#include "tests/support/temp_dir.h"

namespace kv {
namespace {

// The space and the dot in it are meant to come through unchanged, as the port names expected
// below show.
constexpr const char* kClientId = "Kelvorama Professional.nJACK";

// Null patterns and no flags select every port on the server. jack_get_ports gives null when there
// are none, and the names are copied before its array is freed.
std::vector<std::string> AllPorts(jack_client_t* client) {
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, nullptr, nullptr, 0)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  return names;
}

bool Has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(JackClientNames, ASessionsIdIsMadeSafeForJackAndFitsItsLimit) {
  EXPECT_EQ(JackClientName("Out"), "KvPro Out");
  // The literal is split because "\x01c" would be read as one longer hex escape, swallowing the c.
  SetJackClientPrefix(
      "a:b\x01"
      "c");
  // JACK puts a colon between client and port, so one inside the client name has to go, as does
  // the control character. A given prefix is joined to the role with a slash, the default one with
  // a space.
  EXPECT_EQ(JackClientName("Out"), "a_b_c/Out");
  EXPECT_TRUE(IsOwnPortName("a_b_c/Out:out"));
  EXPECT_FALSE(IsOwnPortName("KvPro Out:out"));
  SetJackClientPrefix(std::string(100, 'x') + "\xC3\xA9");
  // Strictly less, because jack_client_name_size counts the terminating null.
  for (const char* role : {"Out", "In", "Synth", "watch", "probe", "list", "Transport"})
    EXPECT_LT(JackClientName(role).size(), static_cast<std::size_t>(jack_client_name_size())) << role;
  // One byte too long, and that byte the second half of a character: the whole character goes.
  const std::size_t room = static_cast<std::size_t>(jack_client_name_size()) - 1 - std::string("/Transport").size();
  // Were the limit 64, room would be 64 - 1 - 10 = 53. The prefix has 52 + 2 = 54 bytes, and
  // cutting at 53 would leave half a character, so 52 remain.
  SetJackClientPrefix(std::string(room - 1, 'x') + "\xC3\xA9");
  // Room is kept for the longest role even when a short one is asked for, so all roles share the
  // same prefix.
  EXPECT_EQ(JackClientName("Out"), std::string(room - 1, 'x') + "/Out");
  // The prefix outlives the test, so it is put back to the default for those that follow.
  SetJackClientPrefix("");
  EXPECT_EQ(JackClientName("Synth"), "KvPro Synth");
}

TEST(SessionOnJack, EveryJackClientOfTheProgramTakesTheSessionsClientId) {
  kvtest::JackServer server;
  ASSERT_TRUE(server.Running()) << "no JACK server: " << server.Error();
  SetApplicationModule("kvpro");
  ASSERT_TRUE(LoadButtonLibrary());
  // Any message box without a scripted answer gets this one, so none can hold up the test.
  SetUnscriptedMessageBoxAnswer(IDOK);
  // Not a first start: that one shows the device configuration once the session is open.
  WriteProfileString("Kelvorama Professional", "Config", "Z1", ProfilePath());
  kvtest::TempDir root;
  std::filesystem::create_directories(root.File("song"));

  // The order of these declarations matters: the session uses the frame and the autosave, and they
  // use the document, so they are destroyed in reverse.
  kvtest::FakeNsmServer manager;
  Document doc;
  auto frame = CreateMainWindows(doc, false);
  Autosave autosave(doc, root.path());
  NsmSession session(*frame, autosave, manager.Url(), "kvpro", [] {});
  ASSERT_TRUE(manager.Take("/nsm/server/announce"));
  manager.AcceptAnnounce();
  manager.Open(root.File("song/" + std::string(kClientId)), "song", kClientId);
  // Playback starts only after this reply, when the client id has been taken over; a JACK client
  // opened earlier could still carry the default name.
  ASSERT_TRUE(manager.Take("/reply", "/nsm/client/open"));

  kvtest::FrameMonitor monitor("KvTest");
  ASSERT_TRUE(monitor.Open());
  // The monitor is chosen as MIDI output before playback starts, since that is what opens the
  // device.
  WriteProfileString("Midi Settings", "Output", monitor.PortName(), ProfilePath());
  for (int line = 0; line < kLines; ++line) doc.kit.SetKey(line, static_cast<std::int16_t>(35 + line));
  doc.store.Set(0, 0, 0, 127);
  ASSERT_EQ(KVPLAYBACK(doc.store.Data(), doc.kit.entries.data(), 4, 240, PLAY_PATTERN, &doc.currentPattern, 10, 4,
                       doc.stepTable.data(), doc.songPlayBuffer.data(), 0),
            1);
  // JackNoStartServer makes the probe join the running server or fail, never start another one.
  jack_client_t* probe = jack_client_open("KvTest probe", JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);
  const std::string out = std::string(kClientId) + "/Out:out";
  // An event that has arrived proves that the output port exists, so the list taken next can't be
  // too early.
  EXPECT_TRUE(kvtest::WaitUntil([&] { return !monitor.Arrivals().empty(); }, 10000)) << "nothing played";
  const auto ports = AllPorts(probe);
  EXPECT_TRUE(Has(ports, out)) << "ports: " << ::testing::PrintToString(ports);
  EXPECT_FALSE(Has(ListJackMidiInputs(), out)) << "the program's own port is not offered as a device";
  KVSTOPPLAY();
  WaitForRetiredPlayback();

  int error = 0;
  {
    // The synthesizer lives only to the end of this block, so its port has to be looked for inside
    // it.
    auto synth = OpenBuiltInSynth(error);
    ASSERT_TRUE(synth) << error;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Has(AllPorts(probe), std::string(kClientId) + "/Synth:left"); }, 5000))
        << ::testing::PrintToString(AllPorts(probe));
  }
  // rfind from position 0 gives 0 only for a name that begins with the default prefix, so this
  // finds any client that missed the session's id.
  for (const std::string& port : AllPorts(probe)) EXPECT_NE(port.rfind("KvPro ", 0), 0u) << port;
  jack_client_close(probe);
  SetUnscriptedMessageBoxAnswer(std::nullopt);
}

}  // namespace
}  // namespace kv
