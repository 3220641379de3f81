#include "output/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace prplay {

int writeAll(int fd, const uint8_t *bytes, size_t size, uint64_t *written) {
    size_t done = 0;
    while (done < size) {
        const ssize_t count = ::write(fd, bytes + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        done += static_cast<size_t>(count);
        if (written != nullptr) {
            *written += static_cast<uint64_t>(count);
        }
    }
    return 0;
}

}  // namespace prplay
