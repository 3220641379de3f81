// InputIo: the byte sources libavformat reads an input through, as its
// custom I/O callbacks: a local file, bytes in memory, a chain of file
// pieces, a stream read once; and the source in front of each of them,
// which lets the box reader ready every read's bytes before the demuxer
// sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boxes/BoxWalk.h"

namespace prplay {

// The bytes of an input held in memory, read through libavformat's I/O.
struct MemoryBytes {
    const uint8_t *data;
    size_t size;
    size_t position = 0;
};

// A local file, read through libavformat's I/O.
struct LocalFile {
    int fd;
    uint64_t position = 0;  // of the next read
    ~LocalFile();  // closes fd
};

// What the demuxer reads: the input's own reads, each read's bytes readied
// by the loader's walk of the boxes first.
struct DemuxerSource {
    void *opaque;
    int (*read)(void *, uint8_t *, int);
    int64_t (*seek)(void *, int64_t, int);
    BoxWalk *samples = nullptr;  // the walk of the input's boxes, once it read them
    uint64_t position = 0;
};

// Large reads: a whole file takes a few hundred calls instead of tens of
// thousands, and a seek inside the buffered MiB costs nothing.
constexpr int kIoBufferSize = 1024 * 1024;

// The callbacks, each over its source as `opaque`: a read gives the count
// or an AVERROR, a seek the new position (or the size) or an AVERROR.
int readMemory(void *opaque, uint8_t *buffer, int size);
int64_t seekMemory(void *opaque, int64_t offset, int whence);
int readLocalFile(void *opaque, uint8_t *buffer, int size);
int64_t seekLocalFile(void *opaque, int64_t offset, int whence);
// Over a FileChain.
int readChain(void *opaque, uint8_t *buffer, int size);
int64_t seekChain(void *opaque, int64_t offset, int whence);
// Over a StreamWindow.
int readStream(void *opaque, uint8_t *buffer, int size);
int64_t seekStream(void *opaque, int64_t offset, int whence);
// Over a DemuxerSource.
int readSource(void *opaque, uint8_t *buffer, int size);
int64_t seekSource(void *opaque, int64_t offset, int whence);

}  // namespace prplay
