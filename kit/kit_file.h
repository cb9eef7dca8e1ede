// Kit files (.kbr, kv.std): exactly the 312 bytes of the kit table, no header.
#pragma once

#include <string>

#include "app/document.h"
#include "app/messages.h"

namespace kv {

// Reads up to 312 bytes into the kit (a short file changes only the bytes it holds).
// False when the file cannot be opened; the kit is then unchanged.
bool ReadKitFile(const std::string& path, DrumKit& kit);

// Writes the 312 bytes; false when the file cannot be written (the old file stays whole).
bool WriteKitFile(const std::string& path, const DrumKit& kit);

// The standard kit file in the program's data folder.
std::string StandardKitPath();

// Start-up: the default kit named in KVPRO.INI ("Drum Kit": "Default", "Name"), else kv.std;
// messages 30 and 12 as needed; then the key map and the reset of the document.
void LoadStartupKit(Document& doc, const ShowMessageFn& showMessage);

}  // namespace kv
