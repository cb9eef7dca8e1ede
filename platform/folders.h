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

// The folder of the recovery files, which belong to this user and this machine and are not
// settings: $KVPRO_CONFIG_DIR (beside KVPRO.INI), else $XDG_STATE_HOME/kvpro, else
// ~/.local/state/kvpro. Created when missing, readable by the user alone.
std::string StateDirectory();

}  // namespace kv
