#include "files/PositionalRead.h"

#include <unistd.h>

#include <cerrno>

namespace prplay {

// The 64-bit call keeps offsets past 2 GiB right on 32-bit ARM.
bool readFullyAt(int fd, uint64_t offset, uint8_t *out, size_t size) {
    while (size > 0) {
        const ssize_t got = pread64(fd, out, size, static_cast<off64_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        offset += static_cast<uint64_t>(got);
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace prplay
