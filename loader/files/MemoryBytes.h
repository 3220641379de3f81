// MemoryBytes: an input held in memory, which must outlive it.
#pragma once

#include "files/ByteSource.h"

namespace prplay {

class MemoryBytes : public ByteSource {
public:
    MemoryBytes(const uint8_t *data, size_t size) : mData(data), mSize(size) {}

    int read(uint8_t *out, int size) override;
    bool readAt(uint64_t offset, uint8_t *out, size_t size) override;
    int64_t size() const override { return static_cast<int64_t>(mSize); }
    bool seekable() const override { return true; }
    // Refuses a place past the end.
    bool seek(uint64_t offset) override;

private:
    const uint8_t *mData;
    size_t mSize;
    size_t mPosition = 0;
};

}  // namespace prplay
