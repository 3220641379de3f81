// WriteAll: `size` bytes written to a descriptor whole, however many calls
// it takes, a signal's interruption retried.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prplay {

// 0, or the errno of the write that failed; *written (when given) counts
// the bytes that went out, failure or not.
int writeAll(int fd, const uint8_t *bytes, size_t size, uint64_t *written = nullptr);

}  // namespace prplay
