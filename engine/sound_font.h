// Which sound font the built-in synthesizer plays: the one chosen in Device Configuration
// ("Sound Font" in section "Midi Settings" of KVPRO.INI), else the best General MIDI font
// installed. No Qt and no synthesizer here: the dialog, the live synthesizer, the offline render
// and kvtool all ask the same questions.
#pragma once

#include <string>
#include <vector>

#include "engine/kvlib2_export.h"

namespace kv {

// The small font the synthesizer library comes with; the build's own set-up installs it.
inline constexpr const char* kSmallGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Where the default fonts are looked for: $KVPRO_SOUNDFONT_DIR, else /usr/share/sounds/sf2.
KVLIB2_EXPORT std::string SoundFontDirectory();

// The default fonts in the order they are preferred: FluidR3 GM (148 MB, the better drums), then
// TimGM6mb (6 MB), as full paths in SoundFontDirectory().
KVLIB2_EXPORT std::vector<std::string> DefaultSoundFontCandidates();

// The first candidate that is a file; empty when none is installed.
KVLIB2_EXPORT std::string DefaultSoundFont();

// Any thread but the audio one. The stored "Sound Font" when one is stored, else DefaultSoundFont().
KVLIB2_EXPORT std::string ConfiguredSoundFont();

// Why `path` cannot be a sound font ("the file does not exist", "the file cannot be read", "the file
// is not a sound font"), or empty when it begins as an SF2 or SF3 file does. Reads 12 bytes.
KVLIB2_EXPORT std::string SoundFontProblem(const std::string& path);

// The message for a font that cannot be played: it names the file and says why, and which font
// plays instead (`fallback` empty: none). An empty `path` means no font is chosen or installed.
KVLIB2_EXPORT std::string SoundFontMessage(const std::string& path, const std::string& why,
                                           const std::string& fallback);

}  // namespace kv
