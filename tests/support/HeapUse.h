// How many bytes the process's heap holds in use, as glibc counts them: a
// test repeats an operation many times and checks that the count does not
// grow with it. Where the allocator keeps no such count (AddressSanitizer
// replaces it, and its leak check covers the same ground) the count is 0.
#pragma once

#include <cstddef>

namespace testdata {

size_t heapBytesInUse();

}  // namespace testdata
