# One interface target that carries the warning flags of our own code.
add_library(kv_warnings INTERFACE)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(KV_WERROR)
  target_compile_options(kv_warnings INTERFACE -Werror)
endif()
