// ByteCursor: big-endian fields read front to back from bytes held in
// memory (a box's payload). A read past the end reads zeros and marks the
// cursor failed, so that a parser checks once, after its fields, instead
// of after each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace prplay {

class ByteCursor {
public:
    ByteCursor(const uint8_t *data, size_t size) : mData(data), mSize(size) {}

    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t u16() { return static_cast<uint16_t>(take(2)); }
    uint32_t u24() { return static_cast<uint32_t>(take(3)); }
    uint32_t u32() { return static_cast<uint32_t>(take(4)); }
    uint64_t u64() { return take(8); }
    // 64 bits for version 1 of a box, else 32.
    uint64_t sized(bool wide) { return wide ? u64() : u32(); }
    // A field of `count` bytes, 1 to 8, as a table of fields of one width holds.
    uint64_t uN(size_t count) { return take(count); }
    void bytes(uint8_t *out, size_t count) {
        if (!has(count)) {
            std::memset(out, 0, count);
            return;
        }
        std::memcpy(out, mData + mPosition, count);
        mPosition += count;
    }
    void skip(size_t count) {
        if (has(count)) {
            mPosition += count;
        }
    }
    // Whether `count` more bytes are there; marks the cursor failed if not.
    bool has(size_t count) {
        if (mFailed || count > mSize - mPosition) {
            mFailed = true;
            return false;
        }
        return true;
    }

    size_t position() const { return mPosition; }
    size_t left() const { return mFailed ? 0 : mSize - mPosition; }
    bool ok() const { return !mFailed; }

private:
    uint64_t take(size_t count) {
        if (!has(count)) {
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value = value << 8 | mData[mPosition + i];
        }
        mPosition += count;
        return value;
    }

    const uint8_t *mData;
    size_t mSize;
    size_t mPosition = 0;
    bool mFailed = false;
};

}  // namespace prplay
