// Kit files (.kbr, kv.std): exactly the 312 bytes of the kit table, no header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/messages.h"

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

// The kit window's Load: reads the kit file into the document's kit (a short file changes only the
// bytes it holds), names the kit after the file (at most 15 characters), rebuilds the key map and sets
// Modified. False (message 1) when the file cannot be opened: kit, kit name and key map stay as they
// were.
bool LoadKitIntoDocument(Document& doc, const std::string& path);

// The kit window's Set as Default: "Drum Kit" keys "Default" (the kit file's path) and "Name" in
// KVPRO.INI. False when the file cannot be written.
bool WriteDefaultKitSetting(const std::string& kitPath, std::string_view kitName);

// One row of the kit list: "\t" name "\t" key.
std::string KitListRowText(const DrumKit& kit, int line);

// The key edit's text as a key: its first 2 characters as a decimal number (leading blanks and one
// sign allowed, stopping at the first other character, 0 without a digit), so -9 to 99.
std::int16_t ParseKitKeyText(std::string_view text);

// The name edit leaving focus: at most 9 characters into the name of `line` (its key stays); sets
// Modified. Lines outside 0 to 24 are ignored.
void StoreKitEntryName(Document& doc, int line, std::string_view text);

// The key edit leaving focus: the parsed key becomes the key of `line`, and a key in 35 to 97 now
// plays that line. The line's previous key keeps pointing at it until the next RebuildKeyMap. Sets
// Modified; answers the stored key. Lines outside 0 to 24 are ignored (answer 0).
std::int16_t StoreKitEntryKey(Document& doc, int line, std::string_view text);

}  // namespace kv
