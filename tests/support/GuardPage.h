// Bytes that end right before an inaccessible page: a read or write past
// their end faults at once, in every build, and also inside libraries that
// the sanitizers do not instrument (libcrypto). Header-only, so that the
// tests of the stand-ins can use it without the plugin's fixture.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace testdata {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t> &bytes) : mSize(bytes.size()) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t room = (mSize + page - 1) / page * page;
        mLength = room + page;
        void *mapping =
            mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::runtime_error("no mapping for guarded bytes");
        }
        mMapping = static_cast<uint8_t *>(mapping);
        if (mprotect(mMapping + room, page, PROT_NONE) != 0) {
            munmap(mMapping, mLength);
            throw std::runtime_error("no guard page");
        }
        mData = mMapping + room - mSize;
        if (mSize != 0) {
            std::memcpy(mData, bytes.data(), mSize);
        }
    }
    ~GuardedBytes() { munmap(mMapping, mLength); }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    uint8_t *data() { return mData; }
    const uint8_t *data() const { return mData; }
    size_t size() const { return mSize; }
    std::vector<uint8_t> bytes() const { return {mData, mData + mSize}; }

private:
    size_t mSize;
    size_t mLength = 0;
    uint8_t *mMapping = nullptr;
    uint8_t *mData = nullptr;
};

}  // namespace testdata
