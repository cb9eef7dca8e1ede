/*
 * Resolves the sound font path from the profile, the environment and the disk, and words the
 * message for a font that fails. A stored path wins unchecked; otherwise the candidates are built
 * from the directory and tested in order. Nothing is cached, so each call sees the current
 * settings and files. SoundFontProblem returns a bare clause, which SoundFontMessage can set into
 * its sentence as the reason.
 */
#include "engine/sound_font.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/device_config.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemSoundFontFolder = "/usr/share/sounds/sf2";
constexpr const char* kPreferredFonts[] = {"FluidR3_GM.sf2", "TimGM6mb.sf2"};

}  // namespace

std::string SoundFontDirectory() {
  const char* env = std::getenv("KVPRO_SOUNDFONT_DIR");
  // A variable that is set but empty counts as unset.
  return env && *env ? std::string(env) : std::string(kSystemSoundFontFolder);
}

std::vector<std::string> DefaultSoundFontCandidates() {
  std::vector<std::string> candidates;
  for (const char* name : kPreferredFonts) candidates.push_back((fs::path(SoundFontDirectory()) / name).string());
  return candidates;
}

std::string DefaultSoundFont() {
  std::error_code ec;
  // The error_code overload keeps a folder that cannot be searched from throwing; its candidates
  // just count as missing.
  for (const auto& candidate : DefaultSoundFontCandidates())
    if (fs::is_regular_file(candidate, ec)) return candidate;
  return {};
}

std::string ConfiguredSoundFont() {
  const std::string stored = GetProfileString(kMidiSection, "Sound Font", "", ProfilePath());
  // A stored path is returned even if its file is gone, so that SoundFontProblem can report it.
  return stored.empty() ? DefaultSoundFont() : stored;
}

std::string SoundFontProblem(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return "the file does not exist";
  if (!fs::is_regular_file(path, ec)) return "it is not a file";
  std::ifstream in(path, std::ios::binary);
  // Bytes 0-3 hold "RIFF", 4-7 the chunk size (not checked), 8-11 the form; a file under 12 bytes
  // fails the read.
  char head[12] = {};
  if (!in) return "the file cannot be read";
  // SF2 and SF3 alike are RIFF files of form "sfbk"; SF3 only compresses the samples inside.
  if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
    return "the file is not a sound font";
  return {};
}

std::string SoundFontMessage(const std::string& path, const std::string& why, const std::string& fallback) {
  if (path.empty()) {
    std::string looked;
    for (const auto& candidate : DefaultSoundFontCandidates()) looked += (looked.empty() ? "" : ", ") + candidate;
    return "The built-in synthesizer has no sound font: none is chosen in Device Configuration and none of " + looked +
           " is installed.";
  }
  std::string text = "The built-in synthesizer cannot play the sound font \"" + path + "\": " + why + ".";
  if (!fallback.empty()) text += " It plays the sound font \"" + fallback + "\" instead.";
  return text;
}

}  // namespace kv
