/*
 * Drives the button library from the editor's side, resolving an exported function by name for
 * each operation on global blocks, so that a missing export shows up as a test failure and a
 * neutral result. The constructor loads the library and publishes the host through a file-local
 * pointer, because the routines handed to the library are plain functions with no context
 * argument. ListClasses passes LoadRoutine along; when the library calls it back, the request is
 * logged, looked up in the bitmap map and answered with a newly allocated block. The helpers at
 * the end build the 4-bit bitmaps that fill the map.
 */
#include "tests/buttons/editor_host.h"

#include <cstring>

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace kvtest {

namespace {

// The host the static callbacks serve: the newest one wins, and a destructor clears the pointer
// only while it still names its own host.
EditorHost* current = nullptr;

template <typename F>
F* Must(EditorHost& host, const char* name) {
  F* f = host.Resolve<F>(name);
  if (!f) ADD_FAILURE() << "the library exports no " << name;
  return f;
}

}  // namespace

EditorHost::EditorHost() : library_(QCoreApplication::applicationDirPath() + QStringLiteral("/zkctrl")) {
  library_.load();
  current = this;
}

// QLibrary's destructor does not unload the library; only Unload() does.
EditorHost::~EditorHost() {
  if (current == this) current = nullptr;
}

kv::GlobalHandle EditorHost::Alloc(std::uint32_t size) {
  auto* alloc = Must<decltype(ZkGlobalAlloc)>(*this, "ZkGlobalAlloc");
  return alloc ? alloc(size) : 0;
}

Bytes EditorHost::Read(kv::GlobalHandle block) {
  auto* size = Must<decltype(ZkGlobalSize)>(*this, "ZkGlobalSize");
  auto* lock = Must<decltype(ZkGlobalLock)>(*this, "ZkGlobalLock");
  auto* unlock = Must<decltype(ZkGlobalUnlock)>(*this, "ZkGlobalUnlock");
  if (!size || !lock || !unlock) return {};
  const std::uint8_t* bytes = lock(block);
  if (!bytes) return {};
  // The bytes are copied while the block is locked, so the result stays valid after the unlock and
  // after a later Free.
  Bytes copy(bytes, bytes + size(block));
  unlock(block);
  return copy;
}

void EditorHost::Write(kv::GlobalHandle block, std::size_t at, const Bytes& bytes) {
  auto* size = Must<decltype(ZkGlobalSize)>(*this, "ZkGlobalSize");
  auto* lock = Must<decltype(ZkGlobalLock)>(*this, "ZkGlobalLock");
  auto* unlock = Must<decltype(ZkGlobalUnlock)>(*this, "ZkGlobalUnlock");
  if (!size || !lock || !unlock || at + bytes.size() > size(block)) {
    ADD_FAILURE() << "cannot write " << bytes.size() << " bytes at " << at;
    return;
  }
  std::uint8_t* b = lock(block);
  std::memcpy(b + at, bytes.data(), bytes.size());
  unlock(block);
}

void EditorHost::Free(kv::GlobalHandle block) {
  if (auto* free = Must<decltype(ZkGlobalFree)>(*this, "ZkGlobalFree")) {
    EXPECT_EQ(free(block), 0);
  }
}

std::uint32_t EditorHost::LiveBlocks() {
  auto* live = Must<decltype(ZkLiveGlobalBlocks)>(*this, "ZkLiveGlobalBlocks");
  return live ? live() : 0;
}

std::uint32_t EditorHost::LivePictures() {
  auto* live = Must<decltype(ZkLivePictureObjects)>(*this, "ZkLivePictureObjects");
  return live ? live() : 0;
}

void EditorHost::SetMemoryLimit(std::uint32_t bytes) {
  if (auto* limit = Must<decltype(ZkSetGlobalMemoryLimitForTesting)>(*this, "ZkSetGlobalMemoryLimitForTesting"))
    limit(bytes);
}

kv::GlobalHandle EditorHost::ListClasses() {
  auto* list = Must<decltype(LISTCLASSES)>(*this, "LISTCLASSES");
  return list ? list("Resource Editor", 0x0100, &EditorHost::LoadRoutine, nullptr) : 0;
}

kv::GlobalHandle EditorHost::LoadRoutine(const char* type, const char* name) {
  if (!current) return 0;
  EXPECT_TRUE(kv::IsIntResource(type) && kv::IsIntResource(name)) << "resources are asked for by number";
  // EXPECT_TRUE does not leave the function, so the test is repeated before a number is read from
  // what may be a real string.
  if (!kv::IsIntResource(type) || !kv::IsIntResource(name) || kv::IntResourceNumber(type) != kv::RT_BITMAP) return 0;
  const std::uint16_t id = kv::IntResourceNumber(name);
  // Logged before the lookup, so that requests for absent bitmaps are seen too.
  current->requested.push_back(id);
  const auto it = current->bitmaps.find(id);
  if (it == current->bitmaps.end()) return 0;
  const kv::GlobalHandle block = current->Alloc(static_cast<std::uint32_t>(it->second.size()));
  if (block) current->Write(block, 0, it->second);
  return block;
}

// "IDC_PLAY" gives 50, so the result is 0x00320001. Text that is neither a symbol nor a number
// gives identifier 0, still marked as understood.
std::uint32_t EditorHost::StringToId(const char* text) {
  if (!current || !text) return 0;
  std::uint32_t id = 0;
  const auto it = current->symbols.find(text);
  if (it != current->symbols.end())
    id = it->second;
  else
    id = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) & 0xFFFF;
  return (id << 16) | 1;  // the identifier in the high word, "understood" in the low one
}

std::uint16_t EditorHost::IdToString(std::uint16_t id, char* buffer, std::uint16_t size) {
  if (!current || !buffer || size == 0) return 0;
  std::string text = std::to_string(id);
  for (const auto& [name, value] : current->symbols)
    if (value == id) text = name;
  // One byte is kept for the zero: "IDCANCEL" with size 5 becomes "IDCA" and 4 is returned.
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint16_t>(n);
}

namespace {
constexpr std::uint32_t kSixteen[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}

std::uint32_t SixteenColour(std::uint8_t index) {
  return kSixteen[index & 15];
}

Bytes SixteenColourDib(const std::vector<std::vector<std::uint8_t>>& rows) {
  const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  // Rows are padded to whole 32-bit units: 7 pixels need 28 bits and take 4 bytes, 9 pixels need
  // 36 bits and take 8.
  const std::size_t stride = ((width * 4 + 31) / 32) * 4;
  Bytes b(40 + 16 * 4 + stride * height, 0);
  kv::editor::PutDword(b.data(), 0, 40);
  kv::editor::PutDword(b.data(), 4, static_cast<std::uint32_t>(width));
  kv::editor::PutDword(b.data(), 8, static_cast<std::uint32_t>(height));
  kv::editor::PutWord(b.data(), 12, 1);
  kv::editor::PutWord(b.data(), 14, 4);
  // offset 32, the count of used colours, stays 0: the table has all sixteen
  for (int i = 0; i < 16; ++i) {
    b[40 + i * 4] = kSixteen[i] & 0xFF;
    b[40 + i * 4 + 1] = (kSixteen[i] >> 8) & 0xFF;
    b[40 + i * 4 + 2] = (kSixteen[i] >> 16) & 0xFF;
  }
  for (int r = 0; r < height; ++r) {
    // Row 0 goes to the last line in memory. Within a byte, the even pixel takes the high half.
    const std::size_t line = 40 + 16 * 4 + stride * (height - 1 - r);
    for (int x = 0; x < width; ++x)
      b[line + x / 2] |= static_cast<std::uint8_t>((rows[r][x] & 15) << (x % 2 == 0 ? 4 : 0));
  }
  return b;
}

}  // namespace kvtest
