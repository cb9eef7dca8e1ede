// A report of what the program found at start, for checking an installed tree without a desktop:
// the data folder and the shared libraries it loaded. The environment variable
// KVPRO_STARTUP_CHECK asks for it; the program then prints the report and ends before any window.
#pragma once

namespace kv {

// Nothing, and false, unless KVPRO_STARTUP_CHECK is set. Otherwise prints lines "name: value" to
// standard output (data folder, standard kit, help index, whether the program's own load of the
// button library succeeded, and the files of kvplatform, kvlib2 and zkctrl as mapped) and answers
// true with `exitCode` 0 when the data folder holds kv.std and the help index, `buttonsLoaded` is
// set and "ZkCtrl" is registered, else 1. UI thread, after the button library was loaded.
bool RunStartupCheckIfAsked(bool buttonsLoaded, int& exitCode);

}  // namespace kv
