// AddressSanitizer cannot see the reads and writes inside libcrypto, which
// is not instrumented: a range that the client hands to it and that runs
// past the caller's buffer would overflow in silence. In builds with ASan
// each such range is checked first, and one that reaches poisoned memory
// is reported as ASan reports a bad access, which ends the process. Other
// builds check nothing.
#pragma once

#include <cstddef>

#include "trusted_client_asan.h"

namespace swtrusted {

// Checks `size` bytes at `begin` that libcrypto is about to read (or, with
// `isWrite`, to write) for `what`. Inline and empty without ASan: it runs
// for every subsample.
#ifdef SWTRUSTED_ASAN
void checkRangeForLibcrypto(const void *begin, size_t size, bool isWrite, const char *what);
#else
inline void checkRangeForLibcrypto(const void *, size_t, bool, const char *) {}
#endif

}  // namespace swtrusted
