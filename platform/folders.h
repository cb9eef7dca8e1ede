// Where the program finds its data (kv.std, help pages) and keeps KVPRO.INI.
#pragma once

#include <string>

namespace kv {

// The data folder: $KVPRO_DATA_DIR, else resources/ beside the build's bin/, else ../share/kvpro.
std::string DataDirectory();

// The folder that holds KVPRO.INI (the old "Windows directory"): $KVPRO_CONFIG_DIR, else
// $XDG_CONFIG_HOME/kvpro, else ~/.config/kvpro. Created when missing.
std::string ConfigDirectory();

// ConfigDirectory() + "/KVPRO.INI".
std::string ProfilePath();

}  // namespace kv
