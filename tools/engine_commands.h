// The commands that need the MIDI engine (devices, play, render) are built into a module of their
// own, loaded when one of them is asked for. Every other command starts without the engine and
// the libraries it brings with it (the synthesizer's audio outputs, JACK, ALSA): a dump of a file
// costs no more start-up than the file needs.
#pragma once

#include <string>

namespace kvtool {

// Loads the module beside the program (or in ../lib when installed) once; its commands register
// themselves as it loads. Answers an empty text, or why the module cannot be loaded.
std::string LoadEngineCommands();

}  // namespace kvtool
