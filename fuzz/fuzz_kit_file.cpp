// The kit-file reader as the kit window's Load uses it, on any file: at most 312 bytes are taken,
// a short file changes only the bytes it holds, and the kit that results can be listed, played by
// key and written back as the same bytes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/fuzz_support.h"
#include "kit/kit_file.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = kvfuzz::ScratchPath(".kbr");
  kvfuzz::WriteScratch(path, {data, size});

  kv::Document* doc = &kvfuzz::FreshDocument(0);
  kvfuzz::FillWorkingDocument(*doc);
  const auto kitBefore = doc->kit.Encode();
  static kvfuzz::DocumentImage before;
  static kvfuzz::DocumentImage after;
  kvfuzz::TakeImage(*doc, before);

  KV_FUZZ_CHECK(kv::LoadKitIntoDocument(*doc, path));
  const auto kit = doc->kit.Encode();
  const std::size_t taken = std::min<std::size_t>(size, kv::kKitBytes);
  KV_FUZZ_CHECK(std::equal(data, data + taken, kit.begin()));
  KV_FUZZ_CHECK(std::equal(kit.begin() + static_cast<std::ptrdiff_t>(taken), kit.end(),
                           kitBefore.begin() + static_cast<std::ptrdiff_t>(taken)));
  KV_FUZZ_CHECK(doc->modified);
  KV_FUZZ_CHECK(doc->KitName() == kv::FileNameOf(path).substr(0, kv::kKitNameBytes - 1));

  // Only the kit, its name, the key map and the modified flag belong to a Load.
  kvfuzz::TakeImage(*doc, after);
  after.kit = before.kit;
  after.kitName = before.kitName;
  after.keyMap = before.keyMap;
  after.modified = before.modified;
  KV_FUZZ_CHECK(after == before);

  for (int line = 0; line < kv::kLines; ++line) {
    const std::string name = doc->kit.Name(line);
    KV_FUZZ_CHECK(name.size() < static_cast<std::size_t>(kv::kKitEntryNameBytes) + 1);
    KV_FUZZ_CHECK(kv::KitListRowText(doc->kit, line) == "\t" + name + "\t" + std::to_string(doc->kit.Key(line)));
  }
  // The key map sends every mapped key to a line whose key it is (the later line wins).
  for (int key = kv::kFirstMappedKey; key <= kv::kLastMappedKey; ++key) {
    const std::uint8_t line = doc->LineForKey(key);
    if (line == kv::kNoLine) {
      for (int l = 0; l < kv::kLines; ++l) KV_FUZZ_CHECK(doc->kit.Key(l) != key);
    } else {
      KV_FUZZ_CHECK(line < kv::kLines && doc->kit.Key(line) == key);
      for (int l = line + 1; l < kv::kLines; ++l) KV_FUZZ_CHECK(doc->kit.Key(l) != key);
    }
  }

  // Read into a fresh kit from the plain reader as well: the same bytes, the same table.
  kv::DrumKit plain;
  KV_FUZZ_CHECK(kv::ReadKitFile(path, plain));
  const auto plainBytes = plain.Encode();
  KV_FUZZ_CHECK(std::equal(data, data + taken, plainBytes.begin()));
  return 0;
}
