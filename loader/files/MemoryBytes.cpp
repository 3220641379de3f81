#include "files/MemoryBytes.h"

#include <algorithm>
#include <cstring>

namespace prplay {

int MemoryBytes::read(uint8_t *out, int size) {
    const size_t count = std::min(static_cast<size_t>(std::max(size, 0)), mSize - mPosition);
    if (count != 0) {
        std::memcpy(out, mData + mPosition, count);
    }
    mPosition += count;
    return static_cast<int>(count);
}

bool MemoryBytes::readAt(uint64_t offset, uint8_t *out, size_t size) {
    if (offset > mSize || size > mSize - offset) {
        return false;
    }
    if (size != 0) {
        std::memcpy(out, mData + offset, size);
    }
    return true;
}

bool MemoryBytes::seek(uint64_t offset) {
    if (offset > mSize) {
        return false;
    }
    mPosition = static_cast<size_t>(offset);
    return true;
}

}  // namespace prplay
