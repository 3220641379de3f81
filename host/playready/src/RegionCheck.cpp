#include "RegionCheck.h"

#ifdef SWTRUSTED_ASAN
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace swtrusted {

#ifdef SWTRUSTED_ASAN

// Not inlined, so that the report's frames start in the client.
__attribute__((noinline)) void checkRangeForLibcrypto(const void *begin, size_t size, bool isWrite,
                                                      const char *what) {
    if (size == 0) {
        return;
    }
    void *bad = __asan_region_is_poisoned(const_cast<void *>(begin), size);
    if (bad == nullptr) {
        return;
    }
    std::fprintf(stderr,
                 "swtrusted: %s would %s %zu bytes at %p inside libcrypto, "
                 "which AddressSanitizer does not see; byte %p is poisoned\n",
                 what, isWrite ? "write" : "read", size, begin, bad);
    // The report of an access of one byte at the first poisoned address
    // names the buffer it lies beside; it ends the process.
    __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0),
                        __builtin_frame_address(0), bad, isWrite ? 1 : 0, 1);
    std::abort();  // in case the report was set to recover
}

#endif

}  // namespace swtrusted
