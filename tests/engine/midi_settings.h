// What the engine tests write into their KVPRO.INI, and the messages that mark a playback's steps.
#pragma once

#include <string>

#include "engine/midi_message.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kvtest {

// One key of [Midi Settings] in the test's KVPRO.INI.
inline void StoreMidiSetting(const char* key, const std::string& value) {
  kv::WriteProfileString("Midi Settings", key, value, kv::ProfilePath());
}

// The All Notes Off every step begins with, on any channel.
inline bool IsAllNotesOff(const kv::MidiMessage& m) {
  return (m.bytes[0] & 0xF0) == 0xB0 && m.bytes[1] == 123;
}

// The same on channel 10, where the tests' patterns play.
inline bool IsStep(const kv::MidiMessage& m) {
  return m.bytes[0] == 0xB9 && m.bytes[1] == 123;
}

}  // namespace kvtest
