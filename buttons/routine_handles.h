// Routine handles: the 4-byte "far address" fields of the dialog-editor blocks hold a 32-bit handle
// instead of an address, which no longer fits in 4 bytes. The library keeps one table of routines in
// the process; the editor turns a handle back into the routine with ZkRoutineAddress. Registering
// the same routine twice gives the same handle, so repeated calls do not grow the table.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "buttons/zkctrl_export.h"

namespace kv {
using AnyRoutine = void (*)();
using RoutineHandle = std::uint32_t;

// 0 for a null routine.
ZKCTRL_EXPORT RoutineHandle RoutineHandleOf(AnyRoutine routine);

template <typename F>
RoutineHandle RoutineHandleOfFunction(F* routine) {
  return RoutineHandleOf(reinterpret_cast<AnyRoutine>(routine));
}

template <typename F>
F* RoutineFromHandle(RoutineHandle handle);
}  // namespace kv

extern "C" {
// The routine a handle stands for, nullptr for 0 or a handle the library never gave out.
ZKCTRL_EXPORT kv::AnyRoutine ZkRoutineAddress(kv::RoutineHandle handle);
}

namespace kv {
template <typename F>
F* RoutineFromHandle(RoutineHandle handle) {
  return reinterpret_cast<F*>(ZkRoutineAddress(handle));
}
}  // namespace kv
