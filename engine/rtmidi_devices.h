// MIDI ports of the system through RtMidi: ALSA sequencer and JACK on Linux, CoreMIDI, WinMM.
// Each compiled API is asked on its own (the default constructor gives up at the first API that
// fails), and port names are made stable and unique so KVPRO.INI can remember them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"

namespace kv {

struct RtMidiPort {
  int api = 0;         // RtMidi::Api
  unsigned index = 0;  // RtMidi's port number at the time of listing
  std::string name;    // the stable, unique name shown and stored
  std::string raw;     // the name as the API gives it (JACK: the full port name)
};

// UI thread. Every output (destination) and input (source) port of every compiled API, in API
// order, without the engine's own ports. The device list takes JACK ports from the engine's own
// JACK device; RtMidi's JACK ports stay reachable for comparison (the timing benchmark).
KVLIB2_EXPORT std::vector<RtMidiPort> ListRtMidiOutputs();
std::vector<RtMidiPort> ListRtMidiInputs();

// UI thread. Opens the port again found by its stable name; error is an MMSYSERR code on failure.
KVLIB2_EXPORT std::unique_ptr<OutputDevice> OpenRtMidiOutput(const RtMidiPort& port, int& error);
std::unique_ptr<InputDevice> OpenRtMidiInput(const RtMidiPort& port, InputCallback callback, int& error);

// Whether the port is one of RtMidi's JACK ports.
KVLIB2_EXPORT bool IsJackPort(const RtMidiPort& port);

// The name without the volatile client:port numbers ALSA appends ("USB MIDI 1 24:0" -> "USB MIDI 1").
std::string StablePortName(const std::string& raw);
// Appends " #2", " #3", ... to repeated names, in order.
void MakeNamesUnique(std::vector<std::string>& names);

}  // namespace kv
