// How many bytes the process's heap holds in use, as glibc counts them: a
// test repeats an operation many times and checks that the count does not
// grow with it. Where the allocator keeps no such count (AddressSanitizer
// replaces it, and its leak check covers the same ground) the count is 0.
#pragma once

#include <cstddef>

namespace testdata {

size_t heapBytesInUse();

// How much the heap grew over `times` runs of `operation`, after one run
// first: what that first run keeps for good (a session, a buffer's room)
// is not counted.
template <typename Operation>
size_t heapGrowth(int times, Operation operation) {
    operation();
    const size_t before = heapBytesInUse();
    for (int i = 0; i < times; ++i) {
        operation();
    }
    const size_t after = heapBytesInUse();
    return after > before ? after - before : 0;
}

}  // namespace testdata
