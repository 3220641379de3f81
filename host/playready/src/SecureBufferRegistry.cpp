#include "SecureBufferRegistry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>

namespace swtrusted {

namespace {

// Rounds up to whole pages; a size-0 buffer still reserves one page so that
// its reference is unique. 0 when the size cannot be rounded.
size_t mappingLength(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (size == 0) {
        return page;
    }
    if (size > SIZE_MAX - (page - 1)) {
        return 0;
    }
    return (size + page - 1) / page * page;
}

void *mapAnonymous(size_t length, int protection) {
    void *address =
        mmap(nullptr, length, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

}  // namespace

struct SecureBufferRegistry::Buffer {
    size_t size;
    size_t length;      // of each of the two mappings
    void *reservation;  // PROT_NONE: what the plugin holds
    uint8_t *storage;   // the bytes

    ~Buffer() {
        munmap(reservation, length);
        munmap(storage, length);
    }
};

SecureBufferRegistry::SecureBufferRegistry() = default;

SecureBufferRegistry::~SecureBufferRegistry() { clear(); }

void *SecureBufferRegistry::allocate(size_t size) {
    const size_t length = mappingLength(size);
    if (length == 0) {
        return nullptr;
    }
    void *reservation = mapAnonymous(length, PROT_NONE);
    void *storage = mapAnonymous(length, PROT_READ | PROT_WRITE);
    if (reservation == nullptr || storage == nullptr) {
        if (reservation != nullptr) {
            munmap(reservation, length);
        }
        if (storage != nullptr) {
            munmap(storage, length);
        }
        return nullptr;
    }
    mBuffers[reinterpret_cast<uintptr_t>(reservation)] = std::unique_ptr<Buffer>(
        new Buffer{size, length, reservation, static_cast<uint8_t *>(storage)});
    return reservation;
}

void SecureBufferRegistry::release(void *reference) {
    mBuffers.erase(reinterpret_cast<uintptr_t>(reference));
}

void SecureBufferRegistry::clear() { mBuffers.clear(); }

bool SecureBufferRegistry::resolve(const void *address, SecureSpan *span) const {
    const uintptr_t value = reinterpret_cast<uintptr_t>(address);
    auto above = mBuffers.upper_bound(value);
    if (above == mBuffers.begin()) {
        return false;
    }
    const auto &[start, buffer] = *std::prev(above);
    if (value - start >= buffer->length) {
        return false;
    }
    *span = SecureSpan{buffer->storage, buffer->size, value - start};
    return true;
}

}  // namespace swtrusted
