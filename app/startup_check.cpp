#include "app/startup_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kit/kit_file.h"
#include "platform/controls.h"
#include "platform/folders.h"

namespace kv {

namespace {

// The file each of our shared libraries was mapped from, as the dynamic loader resolved it.
std::map<std::string, std::string> LoadedLibraries() {
  static constexpr const char* kNames[] = {"libkvplatform.so", "libkvlib2.so", "libzkctrl.so"};
  std::map<std::string, std::string> found;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string file = std::filesystem::path(path).filename().string();
    for (const char* name : kNames)
      if (file == name) found.emplace(name, path);
  }
  return found;
}

}  // namespace

bool RunStartupCheckIfAsked(bool buttonsLoaded, int& exitCode) {
  const char* asked = std::getenv("KVPRO_STARTUP_CHECK");
  if (!asked || !*asked) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string data = DataDirectory();
  const std::string kit = StandardKitPath();
  const std::string help = (fs::path(data) / "help" / "index.html").string();
  const bool kitThere = fs::is_regular_file(kit, ec);
  const bool helpThere = fs::is_regular_file(help, ec);
  const bool buttons = IsControlClassRegistered("ZkCtrl");
  std::printf("data folder: %s\n", data.c_str());
  std::printf("standard kit: %s%s\n", kit.c_str(), kitThere ? "" : " (missing)");
  std::printf("help index: %s%s\n", help.c_str(), helpThere ? "" : " (missing)");
  const auto libraries = LoadedLibraries();
  for (const char* name : {"libkvplatform.so", "libkvlib2.so", "libzkctrl.so"}) {
    const auto it = libraries.find(name);
    std::printf("%s: %s\n", name, it == libraries.end() ? "(not loaded)" : it->second.c_str());
  }
  // The engine's UI side loads the button library on its own as well, so the class alone does not
  // show that the program found it.
  std::printf("button library: %s\n", buttonsLoaded ? "loaded" : "not found");
  std::printf("ZkCtrl class: %s\n", buttons ? "registered" : "missing");
  std::fflush(stdout);
  exitCode = kitThere && helpThere && buttonsLoaded && buttons ? 0 : 1;
  return true;
}

}  // namespace kv
