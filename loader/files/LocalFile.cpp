#include "files/LocalFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/PositionalRead.h"

namespace prplay {

namespace {

// How much of a read of `size` bytes into `buffer` from file offset
// `position` to ask for. Some processors' string copy (AMD's), which the
// kernel copies reads with, is several times slower when the destination
// lies 1 to 63 bytes past the source within a page. libavformat fills its
// buffer from the same address each time, so a read that ends where the
// next one starts at the buffer's own offset within a page makes every
// later copy a fast one, for at most a page less in this read.
size_t alignedReadLength(const uint8_t *buffer, uint64_t position, size_t size) {
    constexpr size_t kPage = 4096;
    if (size <= 2 * kPage) {
        return size;
    }
    const uint64_t past = (position + size - reinterpret_cast<uintptr_t>(buffer)) % kPage;
    return size - static_cast<size_t>(past);
}

}  // namespace

LocalFile::~LocalFile() {
    if (mFd >= 0) {
        close(mFd);
    }
}

int LocalFile::read(uint8_t *out, int size) {
    if (size <= 0) {
        return 0;
    }
    const size_t wanted = alignedReadLength(out, mPosition, static_cast<size_t>(size));
    ssize_t count;
    do {
        count = ::read(mFd, out, wanted);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return -errno;
    }
    mPosition += static_cast<uint64_t>(count);
    return static_cast<int>(count);
}

bool LocalFile::readAt(uint64_t offset, uint8_t *out, size_t size) {
    return readFullyAt(mFd, offset, out, size);
}

int64_t LocalFile::size() const {
    struct stat64 info {};
    return fstat64(mFd, &info) == 0 ? info.st_size : -1;
}

// The 64-bit call keeps offsets past 2 GiB right on 32-bit ARM.
bool LocalFile::seek(uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        lseek64(mFd, static_cast<off64_t>(offset), SEEK_SET) < 0) {
        return false;
    }
    mPosition = offset;
    return true;
}

}  // namespace prplay
