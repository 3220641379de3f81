// StreamWindow: an input that can be read only once (a pipe, a FIFO,
// standard input), kept in a window of what the demuxer and the loader's
// box reader still need: the stream is read on as far as either asks, and
// what both have passed is let go. A byte source that neither seeks nor
// knows its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/ByteSource.h"

namespace prplay {

class StreamWindow : public ByteSource {
public:
    // Owns `fd`.
    explicit StreamWindow(int fd) : mFd(fd) {}
    ~StreamWindow() override;
    StreamWindow(const StreamWindow &) = delete;
    StreamWindow &operator=(const StreamWindow &) = delete;

    // The demuxer's reads, front to back: 0 at the end, -EIO on an error.
    int read(uint8_t *out, int size) override;
    // The bytes at `offset`, reading the stream on as far as needed; false
    // when the stream ends first, or they were let go.
    bool readAt(uint64_t offset, uint8_t *out, size_t size) override;
    int64_t size() const override { return -1; }
    bool seekable() const override { return false; }
    bool seek(uint64_t) override { return false; }
    // Nothing before `offset` (nor before the demuxer's place) is read
    // again.
    void release(uint64_t offset) override;

    // The bytes read from the stream so far.
    uint64_t received() const { return mStart + mBytes.size(); }

private:
    bool fill(uint64_t end);

    int mFd;
    std::vector<uint8_t> mBytes;  // the stream from mStart on
    uint64_t mStart = 0;
    uint64_t mPosition = 0;  // the demuxer's next read
    bool mEnded = false;
    bool mFailed = false;
};

}  // namespace prplay
