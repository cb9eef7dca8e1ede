// A fresh folder under the system's temporary folder, removed with the object.
#pragma once

#include <string>

namespace kvtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Gives the test program its own KVPRO_CONFIG_DIR and XDG_RUNTIME_DIR for its whole run.
void IsolateEnvironment();

// A folder of the source tree (tests find fixtures with it).
std::string SourceDir();

}  // namespace kvtest
