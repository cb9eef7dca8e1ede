/*
 * Keeps byte blocks in one process-wide table under 16-bit handles, with 0 standing for no block.
 * ZkGlobalAlloc pairs a free handle with zeroed storage, ZkGlobalLock gives its address and
 * ZkGlobalFree drops the entry. The bytes in use are totalled beside the blocks, so the limit is
 * checked before anything is allocated.
 */
#include "buttons/global_memory.h"

#include <map>
#include <new>
#include <vector>

namespace {

struct Block {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

struct Table {
  std::map<kv::GlobalHandle, Block> blocks;
  kv::GlobalHandle next = 1;
  std::uint64_t inUse = 0;
  std::uint64_t limit = 0;
};

Table& Blocks() {
  static Table table;
  return table;
}

// Handles are handed out round the 16-bit range so a stale handle is unlikely to name a new block.
kv::GlobalHandle NextFreeHandle(Table& t) {
  // Tries 65535 handles, one for each value but 0, so a full table ends in 0 and not in an endless
  // loop; after 0xFFFF comes 1.
  for (std::uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    const kv::GlobalHandle h = t.next;
    t.next = static_cast<kv::GlobalHandle>(t.next == 0xFFFF ? 1 : t.next + 1);
    if (!t.blocks.count(h)) return h;
  }
  return 0;
}

}  // namespace

extern "C" {

kv::GlobalHandle ZkGlobalAlloc(std::uint32_t size) {
  Table& t = Blocks();
  if (t.limit != 0 && t.inUse + size > t.limit) return 0;
  const kv::GlobalHandle h = NextFreeHandle(t);
  if (h == 0) return 0;
  Block block;
  try {
    block.bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Counted only once the storage exists, so a failed allocation leaves the total and the table as
  // they were.
  t.inUse += size;
  t.blocks.emplace(h, std::move(block));
  return h;
}

std::uint8_t* ZkGlobalLock(kv::GlobalHandle handle) {
  auto& blocks = Blocks().blocks;
  const auto it = blocks.find(handle);
  if (it == blocks.end()) return nullptr;
  ++it->second.locks;
  // A zero-sized block still locks to a valid (if unusable) address, as the old one did.
  static std::uint8_t empty = 0;
  // The address holds until the block is freed: map entries do not move and the bytes are never
  // resized.
  return it->second.bytes.empty() ? &empty : it->second.bytes.data();
}

void ZkGlobalUnlock(kv::GlobalHandle handle) {
  auto& blocks = Blocks().blocks;
  const auto it = blocks.find(handle);
  if (it != blocks.end() && it->second.locks > 0) --it->second.locks;
}

std::uint32_t ZkGlobalSize(kv::GlobalHandle handle) {
  const auto& blocks = Blocks().blocks;
  const auto it = blocks.find(handle);
  return it == blocks.end() ? 0 : static_cast<std::uint32_t>(it->second.bytes.size());
}

kv::GlobalHandle ZkGlobalFree(kv::GlobalHandle handle) {
  Table& t = Blocks();
  const auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) return handle;
  t.inUse -= it->second.bytes.size();
  t.blocks.erase(it);
  return 0;
}

void ZkSetGlobalMemoryLimitForTesting(std::uint32_t bytes) {
  Blocks().limit = bytes;
}

std::uint32_t ZkLiveGlobalBlocks() {
  return static_cast<std::uint32_t>(Blocks().blocks.size());
}

}  // extern "C"
