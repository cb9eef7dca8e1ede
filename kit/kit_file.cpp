/*
 * Moves the kit table between files, the document and the profile, and turns text typed for one
 * kit line into stored values. Whenever a whole kit is read into the document, the key map is
 * rebuilt afterwards, because it follows from the kit's keys. Changes to a running document open a
 * DocumentEdit before touching anything, so that Undo covers them, and then set Modified.
 */
#include "kit/kit_file.h"

#include <filesystem>
#include <string>

#include "document/undo_history.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace kv {

bool ReadKitFile(const std::string& path, DrumKit& kit) {
  const auto bytes = ReadFileBytes(path, kKitBytes);
  if (!bytes) return false;
  kit.DecodePrefix(bytes->data(), bytes->size());
  return true;
}

bool WriteKitFile(const std::string& path, const DrumKit& kit) {
  const auto bytes = kit.Encode();
  return WriteFileAtomically(path, bytes);
}

std::string StandardKitPath() {
  return (std::filesystem::path(DataDirectory()) / "kv.std").string();
}

void LoadStartupKit(Document& doc, const ShowMessageFn& showMessage) {
  const std::string ini = ProfilePath();
  const std::string defaultPath = GetProfileString("Drum Kit", "Default", "standard", ini);
  doc.SetKitName(GetProfileString("Drum Kit", "Name", "standard", ini, kKitNameBytes - 1));

  bool loaded = false;
  // The name decides, not the path: with "standard" the default path is ignored and kv.std is read
  // at once. With another name, a failed read gives message 30 and falls through to kv.std; if
  // that fails too, message 12 follows.
  if (doc.KitName() != "standard") {
    loaded = ReadKitFile(defaultPath, doc.kit);
    if (!loaded) showMessage(30);
  }
  if (!loaded && !ReadKitFile(StandardKitPath(), doc.kit)) {
    // Without any kit file the document is still reset, so the program starts on clean state
    // (empty names, key 0) instead of load-time garbage.
    showMessage(12);
  }
  RebuildKeyMap(doc);
  ResetDocumentForStartup(doc);
}

bool LoadKitIntoDocument(Document& doc, const std::string& path) {
  DocumentEdit edit(doc, "Load Kit", kPartKit);
  if (!ReadKitFile(path, doc.kit)) return false;
  doc.SetKitName(FileNameOf(path));
  RebuildKeyMap(doc);
  doc.modified = true;
  return true;
}

bool WriteDefaultKitSetting(const std::string& kitPath, std::string_view kitName) {
  const std::string ini = ProfilePath();
  const bool pathWritten = WriteProfileString("Drum Kit", "Default", kitPath, ini);
  // The name is written on the left of && so that a failed path write does not skip it; the answer
  // is true when both succeeded.
  return WriteProfileString("Drum Kit", "Name", kitName, ini) && pathWritten;
}

std::string KitListRowText(const DrumKit& kit, int line) {
  return "\t" + kit.Name(line) + "\t" + std::to_string(kit.Key(line));
}

std::int16_t ParseKitKeyText(std::string_view text) {
  // The cut comes first, so "127" gives 12. Likewise "-5" gives -5, " 7" gives 7, "4x" gives 4 and
  // "-" gives 0. With two characters at most, the value cannot overflow.
  text = text.substr(0, 2);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return static_cast<std::int16_t>(negative ? -value : value);
}

void StoreKitEntryName(Document& doc, int line, std::string_view text) {
  if (line < 0 || line >= kLines) return;
  // What is typed into one line's name is one step of Undo.
  DocumentEdit edit(doc, "Kit name " + std::to_string(line), kPartKit, true);
  doc.kit.SetName(line, text);
  doc.modified = true;
}

std::int16_t StoreKitEntryKey(Document& doc, int line, std::string_view text) {
  if (line < 0 || line >= kLines) return 0;
  DocumentEdit edit(doc, "Kit key " + std::to_string(line), kPartKit, true);
  const std::int16_t key = ParseKitKeyText(text);
  doc.kit.SetKey(line, key);
  doc.SetLineForKey(key, static_cast<std::uint8_t>(line));
  doc.modified = true;
  return key;
}

}  // namespace kv
