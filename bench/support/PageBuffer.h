// A sample buffer that starts on a page boundary. Every benchmark puts its
// input and output in these, so that input and output always lie the same
// distance apart modulo the page size: copy speed depends strongly on that
// distance on some machines (glibc's rep movsb path on AMD processors is
// many times slower at a 16-byte distance), and plugin and reference must
// copy under the same conditions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Samples.h"

namespace benchsupport {

class PageBuffer {
public:
    explicit PageBuffer(size_t size);         // zero-filled
    explicit PageBuffer(const Bytes &bytes);  // a copy of `bytes`
    ~PageBuffer();
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;

    uint8_t *data() const { return mData; }
    size_t size() const { return mSize; }
    bool holds(const Bytes &bytes) const;

private:
    uint8_t *mData;
    size_t mSize;
};

}  // namespace benchsupport
