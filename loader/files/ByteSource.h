// ByteSource: the bytes of one input, however they reach prplay (a local
// file, pieces of files, a stream read once, bytes in memory): read front
// to back by the demuxer, and read where they lie by the box reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prplay {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to `size` next bytes: their count, 0 at the end, or a negative
    // errno value on a read error.
    virtual int read(uint8_t *out, int size) = 0;
    // The `size` bytes at `offset`, apart from read's place; false when
    // they are not all there.
    virtual bool readAt(uint64_t offset, uint8_t *out, size_t size) = 0;
    // The bytes in all; -1 when they are not known before the end.
    virtual int64_t size() const = 0;
    // Whether seek can move read's place.
    virtual bool seekable() const = 0;
    // Moves read's place to `offset`; false when it cannot go there.
    virtual bool seek(uint64_t offset) = 0;
    // Nothing before `offset` is read again: a source that keeps what it
    // read may let it go; others hold nothing to let go.
    virtual void release(uint64_t /*offset*/) {}
    // Why a read failed, in words naming the file and the byte; empty
    // while none did, or when the source has no more to say than errno.
    virtual std::string failure() const { return {}; }
};

}  // namespace prplay
