// The free percentage of the old USER and GDI heaps: today's systems always have room.
#pragma once

#include <optional>

#include "platform/kvplatform_export.h"

namespace kv {

KVPLATFORM_EXPORT int FreeSystemResourcesPercent();
KVPLATFORM_EXPORT void SetFreeSystemResourcesForTesting(std::optional<int> percent);

}  // namespace kv
