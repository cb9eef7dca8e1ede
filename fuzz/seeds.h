// The seed corpus of every fuzz target: files made by our own writers from documents like those
// the tests build (so the seeds follow the formats as the code writes them), plus the damaged
// shapes the readers must survive. The shared SMF corpus and the regression fixtures are given to
// libFuzzer as further folders; nothing here copies them.
#pragma once

#include <filesystem>

namespace kvfuzz {

// Writes the seeds into `dir`/<target>/ (project_file, kit_file, conversion_file, smf_reader,
// midi_import, profile); `sourceDir` is the source tree, where kv.std is taken from. Exits the
// program when a file cannot be written.
void WriteSeeds(const std::filesystem::path& dir, const std::filesystem::path& sourceDir);

}  // namespace kvfuzz
