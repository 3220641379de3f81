/*
 * Hands out zeroed memory on page boundaries, with the capacity rounded up to whole pages while
 * size() keeps the length asked for.
 */
#include "PageBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace benchsupport {

namespace {

constexpr size_t kPageSize = 4096;

uint8_t *allocatePages(size_t size) {
    // aligned_alloc is given a multiple of the alignment: 5000 bytes become 8192, while 0 stays 0
    // here and takes one page below.
    const size_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
    void *pages = std::aligned_alloc(kPageSize, rounded == 0 ? kPageSize : rounded);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    std::memset(pages, 0, rounded == 0 ? kPageSize : rounded);
    return static_cast<uint8_t *>(pages);
}

}  // namespace

PageBuffer::PageBuffer(size_t size) : mData(allocatePages(size)), mSize(size) {}

PageBuffer::PageBuffer(const Bytes &bytes) : PageBuffer(bytes.size()) {
    std::memcpy(mData, bytes.data(), bytes.size());
}

PageBuffer::~PageBuffer() { std::free(mData); }

bool PageBuffer::holds(const Bytes &bytes) const {
    return bytes.size() == mSize && std::memcmp(mData, bytes.data(), mSize) == 0;
}

}  // namespace benchsupport
