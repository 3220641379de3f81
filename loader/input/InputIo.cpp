#include "input/InputIo.h"

#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace prplay {

int readSource(void *opaque, uint8_t *buffer, int size) {
    auto *source = static_cast<DemuxerSource *>(opaque);
    const int count = source->bytes->read(buffer, size);
    if (count <= 0) {
        return count == 0 ? AVERROR_EOF : AVERROR(-count);
    }
    if (source->boxWalk != nullptr &&
        !source->boxWalk->expose(source->position, buffer, static_cast<size_t>(count))) {
        return AVERROR_INVALIDDATA;
    }
    source->position += static_cast<uint64_t>(count);
    return count;
}

// A source that cannot seek may still know its size, so that an input
// that ends early is told apart.
int64_t seekSource(void *opaque, int64_t offset, int whence) {
    auto *source = static_cast<DemuxerSource *>(opaque);
    ByteSource &bytes = *source->bytes;
    if ((whence & AVSEEK_SIZE) != 0) {
        const int64_t size = bytes.size();
        return size >= 0 ? size : AVERROR(ENOSYS);
    }
    if (!bytes.seekable()) {
        return AVERROR(ESPIPE);
    }
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            target += static_cast<int64_t>(source->position);
            break;
        case SEEK_END:
            target += bytes.size();
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (target < 0 || !bytes.seek(static_cast<uint64_t>(target))) {
        return AVERROR(EINVAL);
    }
    source->position = static_cast<uint64_t>(target);
    return target;
}

}  // namespace prplay
