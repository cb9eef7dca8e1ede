#include "kit/kit_file.h"

#include <filesystem>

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

std::string StandardKitPath() { return (std::filesystem::path(DataDirectory()) / "kv.std").string(); }

void LoadStartupKit(Document& doc, const ShowMessageFn& showMessage) {
  const std::string ini = ProfilePath();
  const std::string defaultPath = GetProfileString("Drum Kit", "Default", "standard", ini);
  doc.SetKitName(GetProfileString("Drum Kit", "Name", "standard", ini, kKitNameBytes - 1));

  bool loaded = false;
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

}  // namespace kv
