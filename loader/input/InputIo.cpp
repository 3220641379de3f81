#include "input/InputIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "files/FileChain.h"
#include "files/StreamWindow.h"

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
    if (fd >= 0) {
        close(fd);
    }
}

int readMemory(void *opaque, uint8_t *buffer, int size) {
    auto *memory = static_cast<MemoryBytes *>(opaque);
    const size_t count = std::min(static_cast<size_t>(size), memory->size - memory->position);
    if (count == 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, memory->data + memory->position, count);
    memory->position += count;
    return static_cast<int>(count);
}

int64_t seekMemory(void *opaque, int64_t offset, int whence) {
    auto *memory = static_cast<MemoryBytes *>(opaque);
    const int64_t size = static_cast<int64_t>(memory->size);
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<int64_t>(memory->position); break;
        case SEEK_END: target += size; break;
        default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > size) {
        return AVERROR(EINVAL);
    }
    memory->position = static_cast<size_t>(target);
    return target;
}

int readChain(void *opaque, uint8_t *buffer, int size) {
    const int count = static_cast<FileChain *>(opaque)->read(buffer, size);
    return count > 0 ? count : count == 0 ? AVERROR_EOF : AVERROR(EIO);
}

int readStream(void *opaque, uint8_t *buffer, int size) {
    const int count = static_cast<StreamWindow *>(opaque)->read(buffer, size);
    return count > 0 ? count : count == 0 ? AVERROR_EOF : AVERROR(EIO);
}

// A stream neither seeks nor knows its size.
int64_t seekStream(void *, int64_t, int whence) {
    return (whence & AVSEEK_SIZE) != 0 ? AVERROR(ENOSYS) : AVERROR(ESPIPE);
}

// Read front to back: the stream cannot seek, but knows its size, so that
// an input that ends early is still told apart.
int64_t seekChain(void *opaque, int64_t, int whence) {
    return (whence & AVSEEK_SIZE) != 0 ? static_cast<FileChain *>(opaque)->size() : AVERROR(ESPIPE);
}

int readLocalFile(void *opaque, uint8_t *buffer, int size) {
    auto *file = static_cast<LocalFile *>(opaque);
    const size_t wanted = alignedReadLength(buffer, file->position, static_cast<size_t>(size));
    ssize_t count;
    do {
        count = read(file->fd, buffer, wanted);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        file->position += static_cast<uint64_t>(count);
    }
    return count > 0 ? static_cast<int>(count) : count == 0 ? AVERROR_EOF : AVERROR(errno);
}

// The 64-bit calls keep offsets past 2 GiB right on 32-bit ARM.
int64_t seekLocalFile(void *opaque, int64_t offset, int whence) {
    auto *file = static_cast<LocalFile *>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat64 info {};
        return fstat64(file->fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off64_t position = lseek64(file->fd, offset, whence & ~AVSEEK_FORCE);
    if (position < 0) {
        return AVERROR(errno);
    }
    file->position = static_cast<uint64_t>(position);
    return position;
}

int readSource(void *opaque, uint8_t *buffer, int size) {
    auto *source = static_cast<DemuxerSource *>(opaque);
    const int count = source->read(source->opaque, buffer, size);
    if (count <= 0) {
        return count;
    }
    if (source->samples != nullptr &&
        !source->samples->expose(source->position, buffer, static_cast<size_t>(count))) {
        return AVERROR_INVALIDDATA;
    }
    source->position += static_cast<uint64_t>(count);
    return count;
}

int64_t seekSource(void *opaque, int64_t offset, int whence) {
    auto *source = static_cast<DemuxerSource *>(opaque);
    const int64_t result = source->seek(source->opaque, offset, whence);
    if (result >= 0 && (whence & AVSEEK_SIZE) == 0) {
        source->position = static_cast<uint64_t>(result);
    }
    return result;
}

}  // namespace prplay
