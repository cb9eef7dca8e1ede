/*
 * Works out the data, settings and state folders from environment variables first, then from the
 * executable's place or the user's home. Nothing is cached: each call reads the environment again,
 * and the settings and state lookups also create their folder.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>

namespace kv {

namespace fs = std::filesystem;

namespace {
// Unset and empty come out the same, so an empty variable falls through to the next choice.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}
}  // namespace

std::string DataDirectory() {
  if (auto env = Env("KVPRO_DATA_DIR"); !env.empty()) return env;
  const fs::path bin = ExecutableFolder();
  std::error_code ec;
  // For /opt/kv/bin/app this tries /opt/kv/resources, then /opt/kv/share/kvpro; the latter is also
  // the answer when neither exists.
  for (const fs::path& candidate : {bin.parent_path() / "resources", bin.parent_path() / "share" / "kvpro"})
    if (fs::is_directory(candidate, ec)) return candidate.string();
  return (bin.parent_path() / "share" / "kvpro").string();
}

std::string ConfigDirectory() {
  fs::path dir;
  if (auto env = Env("KVPRO_CONFIG_DIR"); !env.empty())
    dir = env;
  else if (auto xdg = Env("XDG_CONFIG_HOME"); !xdg.empty())
    dir = fs::path(xdg) / "kvpro";
  else
    dir = fs::path(Env("HOME")) / ".config" / "kvpro";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir.string();
}

std::string ProfilePath() {
  return (fs::path(ConfigDirectory()) / "KVPRO.INI").string();
}

std::string StateDirectory() {
  if (auto env = Env("KVPRO_CONFIG_DIR"); !env.empty()) return ConfigDirectory();
  // A relative XDG folder is invalid by the base-directory rules and stands for nothing.
  const std::string xdg = Env("XDG_STATE_HOME");
  const fs::path dir =
      (!xdg.empty() && fs::path(xdg).is_absolute() ? fs::path(xdg) : fs::path(Env("HOME")) / ".local" / "state") /
      "kvpro";
  std::error_code ec;
  // True only when the folder was made just now, so the permissions of an existing one stay as
  // they are.
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
  return dir.string();
}

}  // namespace kv
