/*
 * Adds the heap's in-use arena bytes to its separately mmapped bytes.
 */
#include "HeapUse.h"

#include <malloc.h>

namespace testdata {

size_t heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace testdata
