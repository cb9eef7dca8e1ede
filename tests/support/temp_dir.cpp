/*
 * Creates and removes temporary folders and points the program's environment at two of them.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace kvtest {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's, so the string must be writable.
  std::string pattern = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void IsolateEnvironment() {
  // Static, so both folders last until the program exits.
  static TempDir config;
  static TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  setenv("KVPRO_CONFIG_DIR", config.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
}

std::string SourceDir() {
  const char* dir = std::getenv("KV_SOURCE_DIR");
  return dir ? dir : ".";
}

}  // namespace kvtest
