/*
 * Looks for the engine module beside the running program, then in ../lib, and loads the first one
 * that dlopen accepts. The outcome is kept, success or failure, so later calls repeat the first
 * answer without trying again.
 */
#include "tools/engine_commands.h"

#include <filesystem>
#include <optional>

#include <dlfcn.h>

namespace kvtool {

std::string LoadEngineCommands() {
  static std::optional<std::string> outcome;
  if (outcome) return *outcome;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Found by the program's own place, never by the environment or the current folder.
  const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return *(outcome = "the program's own folder is unknown (" + ec.message() + ")");
  std::string why;
  for (const fs::path& module : {folder / KVTOOL_ENGINE_MODULE, folder / ".." / "lib" / KVTOOL_ENGINE_MODULE}) {
    if (!fs::exists(module, ec)) continue;
    // The handle is not kept and never closed, so the module stays loaded for as long as the
    // program runs.
    if (dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) return *(outcome = std::string());
    const char* error = dlerror();
    why = error ? error : module.string() + " cannot be loaded";
  }
  return *(outcome = why.empty() ? std::string(KVTOOL_ENGINE_MODULE) + " is not installed beside kvtool" : why);
}

}  // namespace kvtool
