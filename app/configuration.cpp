/*
 * Runs the device configuration when the profile cannot be read, then checks one key of it.
 */
#include "app/configuration.h"

#include <filesystem>
#include <string_view>

#include "engine_ui/engine_ui.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kv {

int ReadConfiguration() {
  const std::string ini = ProfilePath();
  if (!ReadFileBytes(ini, 1)) KVCONFIGURE();
  const std::string config = GetProfileString("Kelvorama Professional", "Config", "ZZ", ini, 29);
  // A missing key reads as the default "ZZ" and passes; otherwise a single blank replaces the
  // whole file, other keys included.
  if (config.empty() || config.front() != 'Z') {
    constexpr std::string_view blank = " ";
    WriteFileAtomically(ini, std::span(reinterpret_cast<const std::uint8_t*>(blank.data()), blank.size()));
    KVCONFIGURE();
  }
  return 1;
}

}  // namespace kv
