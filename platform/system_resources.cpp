/*
 * Reports 100 percent free unless a test has set another number.
 */
#include "platform/system_resources.h"

namespace kv {

namespace {
std::optional<int> forcedPercent;
}

int FreeSystemResourcesPercent() { return forcedPercent.value_or(100); }

void SetFreeSystemResourcesForTesting(std::optional<int> percent) { forcedPercent = percent; }

}  // namespace kv
