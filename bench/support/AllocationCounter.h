// Heap allocations of the whole process, counted by replacing the global
// operator new and wrapping malloc, calloc and realloc (the plugin and the
// stand-ins are loaded into this process, so their allocations count too).
#pragma once

#include <cstdint>

namespace benchsupport {

// Allocations since the process started; read before and after a timed loop.
uint64_t allocationCount();

// Allocations of the calling thread since it started: what a timed loop
// that runs beside others on their own threads reads, so that the others'
// set-up and the benchmark library's own thread handling are not counted.
uint64_t threadAllocationCount();

}  // namespace benchsupport
