#include "buttons/routine_handles.h"

#include <vector>

namespace kv {

namespace {
// Handles carry "ZK" in their high half so that a stray small number, or an address cut to 32
// bits, is not taken for one; the low half is the index + 1.
constexpr RoutineHandle kTag = 0x5A4B0000;

std::vector<AnyRoutine>& Routines() {
  static std::vector<AnyRoutine> routines;
  return routines;
}
}  // namespace

RoutineHandle RoutineHandleOf(AnyRoutine routine) {
  if (!routine) return 0;
  auto& routines = Routines();
  for (std::size_t i = 0; i < routines.size(); ++i)
    if (routines[i] == routine) return kTag | static_cast<RoutineHandle>(i + 1);
  if (routines.size() >= 0xFFFF) return 0;
  routines.push_back(routine);
  return kTag | static_cast<RoutineHandle>(routines.size());
}

}  // namespace kv

extern "C" {

kv::AnyRoutine ZkRoutineAddress(kv::RoutineHandle handle) {
  if ((handle & 0xFFFF0000u) != kv::kTag) return nullptr;
  const std::size_t index = handle & 0xFFFF;
  const auto& routines = kv::Routines();
  return index >= 1 && index <= routines.size() ? routines[index - 1] : nullptr;
}

}  // extern "C"
