// Heap allocations of the whole process, counted by replacing the global
// operator new and wrapping malloc, calloc and realloc (the plugin and the
// stand-ins are loaded into this process, so their allocations count too).
#pragma once

#include <cstdint>

namespace benchsupport {

// Allocations since the process started; read before and after a timed loop.
uint64_t allocationCount();

}  // namespace benchsupport
