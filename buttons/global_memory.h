// Blocks of the old global memory, as the button library and a dialog editor hand them to each
// other: 16-bit handles to zero-filled blocks that are reached only while locked, and freed by
// whoever the block was handed to. The table lives once in the process, in this library, so the
// editor (which loads the library by name) and the library see the same blocks: that is why this
// file has no window yet is not part of kvcore.
//
// Exported with C names so a host that loads the library with QLibrary can resolve them.
// UI thread only: the editor and the library call these from the thread that runs the dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buttons/zkctrl_export.h"

namespace kv {
using GlobalHandle = std::uint16_t;
}  // namespace kv

extern "C" {

// A zero-filled block of `size` bytes; 0 when it cannot be had (no memory, every handle in use,
// over the limit set for tests).
ZKCTRL_EXPORT kv::GlobalHandle ZkGlobalAlloc(std::uint32_t size);
// The bytes of the block, or nullptr for a handle that is not a live block. Locks nest.
ZKCTRL_EXPORT std::uint8_t* ZkGlobalLock(kv::GlobalHandle handle);
ZKCTRL_EXPORT void ZkGlobalUnlock(kv::GlobalHandle handle);
// The size given at allocation; 0 for a handle that is not a live block.
ZKCTRL_EXPORT std::uint32_t ZkGlobalSize(kv::GlobalHandle handle);
// Frees the block (locked or not) and answers 0, or answers the handle back when it was not a
// live block, as the old GlobalFree did.
ZKCTRL_EXPORT kv::GlobalHandle ZkGlobalFree(kv::GlobalHandle handle);
// Tests: allocations beyond `bytes` in total fail (the failure paths of the editor interface);
// 0 removes the limit.
ZKCTRL_EXPORT void ZkSetGlobalMemoryLimitForTesting(std::uint32_t bytes);
// Tests: the number of live blocks, to see that every block handed over is freed.
ZKCTRL_EXPORT std::uint32_t ZkLiveGlobalBlocks();

}  // extern "C"
