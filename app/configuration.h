// KVPRO.INI at start-up: the device configuration on the first start, and the reset of a file whose
// "Config" key does not begin with "Z".
#pragma once

namespace kv {

// Called once during start-up, before the frame exists. Always answers 1.
int ReadConfiguration();

}  // namespace kv
