/*
 * Holds the one engine state, built at the first call.
 */
#include "engine/engine_state.h"

namespace kv {

EngineState& Engine() {
  static EngineState state;
  return state;
}

}  // namespace kv
