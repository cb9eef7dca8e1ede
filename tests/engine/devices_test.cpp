// The device list: stable, unique names; the built-in synthesizer first; the loopback devices.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/builtin_synth.h"
#include "engine/devices.h"
#include "engine/engine_errors.h"
#include "engine/loopback_devices.h"
#include "engine/rtmidi_devices.h"

namespace {

// Only a trailing space, digits, colon, digits goes: "Midi Through:Midi Through Port-0 14:0" loses
// " 14:0" but keeps the "-0", which belongs to the port's name.
TEST(StablePortName, DropsOnlyTheVolatileClientAndPortNumbers) {
  struct Case {
    const char* raw;
    const char* stable;
  };
  // From "Synth 12:" on, the rows are near misses that must come back unchanged: no digits after
  // the colon, none before it, no colon at all, or no name in front of the numbers.
  for (const Case c :
       {Case{"USB MIDI Interface:USB MIDI Interface MIDI 1 24:0", "USB MIDI Interface:USB MIDI Interface MIDI 1"},
        Case{"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        Case{"system:midi_playback_1", "system:midi_playback_1"}, Case{"a2j:Synth 128:0", "a2j:Synth"},
        Case{"Synth 12:", "Synth 12:"}, Case{"Synth :3", "Synth :3"}, Case{"Port 5", "Port 5"},
        Case{"128:0", "128:0"}}) {
    EXPECT_EQ(kv::StablePortName(c.raw), c.stable) << c.raw;
  }
}

TEST(StablePortName, RepeatedNamesGetANumberInOrder) {
  std::vector<std::string> names{"Synth", "Drums", "Synth", "Synth"};
  // Renames in place. The first "Synth" keeps its bare name, and the count goes on past "Drums" in
  // between.
  kv::MakeNamesUnique(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Synth", "Drums", "Synth #2", "Synth #3"}));
}

TEST(DeviceList, TheBuiltInSynthesizerIsDeviceMinusOneAndTheLoopbacksFollowWhenEnabled) {
  // A value inherited from the shell would put the loopbacks in the first list.
  unsetenv("KVPRO_VIRTUAL_MIDI");
  auto outputs = kv::OutputDevices();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs[0].name, kv::kBuiltInSynthName);
  EXPECT_EQ(outputs[0].kind, kv::DeviceKind::BuiltInSynth);
  for (const auto& d : outputs) EXPECT_NE(d.kind, kv::DeviceKind::Loopback);
  for (const auto& d : kv::InputDevices()) EXPECT_NE(d.kind, kv::DeviceKind::Loopback);

  setenv("KVPRO_VIRTUAL_MIDI", "1", 1);
  // The same process asks again after the change, so the variable has to take effect on a later
  // call, not just the first.
  outputs = kv::OutputDevices();
  // Stops the test before outputs[1] could be read out of bounds.
  ASSERT_GE(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].kind, kv::DeviceKind::BuiltInSynth);
  EXPECT_EQ(outputs[1].name, kv::kLoopbackOutputName);
  const auto inputs = kv::InputDevices();
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs[0].name, kv::kLoopbackInputName);
  // Keeps the loopbacks out of the lists that later tests in this process ask for.
  unsetenv("KVPRO_VIRTUAL_MIDI");
}

TEST(DeviceList, NamesAreUnique) {
  const auto outputs = kv::OutputDevices();
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j) EXPECT_NE(outputs[i].name, outputs[j].name);
}

TEST(BuiltInSynth, WithoutAnyAudioOutputTheErrorSaysWhatWasTried) {
  // No sound server, no ALSA device and no JACK server on a bare machine or CI.
  if (std::getenv("KVTEST_HAVE_AUDIO")) GTEST_SKIP() << "this machine has audio";
  // libjack connects to the server named here by default, so a JACK server that is running under
  // its usual name is not found.
  setenv("JACK_DEFAULT_SERVER", "kvtest-no-such-server", 1);
  int error = 0;
  auto synth = kv::OpenBuiltInSynth(error);
  if (synth) GTEST_SKIP() << "an audio output opened here";
  EXPECT_EQ(error, kv::kErrorSynthNoAudio);
  const std::string text = kv::EngineErrorText(error);
  EXPECT_NE(text.find("The built-in synthesizer could not open an audio output (tried: "), std::string::npos) << text;
  EXPECT_NE(text.find("jack"), std::string::npos) << text;
}

}  // namespace
