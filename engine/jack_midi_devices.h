// JACK MIDI ports spoken to directly through libjack. Output is frame-exact: the timer hands each
// message ahead of time with its due time, through a lock-free ring, to the JACK process callback,
// which writes it at the frame where that time falls. Input stamps each event with the time of
// its frame. Ports keep the names they always had ("client:port").
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/kvlib2_export.h"
#include "engine/midi_device.h"

namespace kv {

// How far ahead of its due time the output wants each message. It must cover the longest period
// a user runs, since a message has to be in the ring before the cycle holding its due time
// begins: 4096 frames at 44.1 kHz are 92.9 ms; at 2048 frames and 48 kHz (42.7 ms) the timer may
// wake 57 ms late and still be in time. Anything later goes at frame 0 of the next cycle.
inline constexpr std::chrono::nanoseconds kJackMidiLookahead = std::chrono::milliseconds(100);

// UI thread. The full names of the JACK MIDI ports one can send to (outputs) or receive from
// (inputs), without the engine's own; empty when no JACK server runs. Never starts a server.
KVLIB2_EXPORT std::vector<std::string> ListJackMidiOutputs();
KVLIB2_EXPORT std::vector<std::string> ListJackMidiInputs();

// UI thread. Opens a client of the engine's own connected to the port `portName`; nullptr with an
// MMSYSERR code when the port is not there or cannot be connected.
KVLIB2_EXPORT std::unique_ptr<OutputDevice> OpenJackMidiOutput(const std::string& portName, int& error);
KVLIB2_EXPORT std::unique_ptr<InputDevice> OpenJackMidiInput(const std::string& portName, InputCallback callback,
                                                             int& error);

}  // namespace kv
