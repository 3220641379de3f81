// InputIo: what libavformat reads an input through, as its custom I/O
// callbacks: the input's byte source, each read's bytes readied by the
// loader's walk of the boxes before the demuxer sees them.
#pragma once

#include <cstdint>

#include "boxes/BoxWalk.h"
#include "files/ByteSource.h"

namespace prplay {

struct DemuxerSource {
    ByteSource *bytes;
    BoxWalk *boxWalk = nullptr;  // the walk of the input's boxes, once it read them
    uint64_t position = 0;       // of the next read
};

// The callbacks over a DemuxerSource as `opaque`: a read gives the count
// or an AVERROR, a seek the new position (or the size) or an AVERROR.
int readSource(void *opaque, uint8_t *buffer, int size);
int64_t seekSource(void *opaque, int64_t offset, int whence);

}  // namespace prplay
