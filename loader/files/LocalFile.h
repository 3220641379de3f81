// LocalFile: a regular file read through its descriptor, which it owns:
// front to back from its own place, seeking, and where the bytes lie.
#pragma once

#include "files/ByteSource.h"

namespace prplay {

class LocalFile : public ByteSource {
public:
    explicit LocalFile(int fd) : mFd(fd) {}
    ~LocalFile() override;
    LocalFile(const LocalFile &) = delete;
    LocalFile &operator=(const LocalFile &) = delete;

    int read(uint8_t *out, int size) override;
    bool readAt(uint64_t offset, uint8_t *out, size_t size) override;
    // The file's size now: it is not held still.
    int64_t size() const override;
    bool seekable() const override { return true; }
    bool seek(uint64_t offset) override;

private:
    int mFd;
    uint64_t mPosition = 0;  // of the next read
};

}  // namespace prplay
