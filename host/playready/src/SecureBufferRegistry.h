// Secure buffers. A buffer's reference is the address of an inaccessible
// (PROT_NONE) reservation, so a plugin writing through it crashes at once
// and no two references overlap; the bytes themselves live in a separate
// mapping that only the stand-in touches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace swtrusted {

// Where an address falls inside a secure buffer.
struct SecureSpan {
    uint8_t *storage = nullptr;  // the buffer's first byte
    size_t size = 0;             // the buffer's usable size
    size_t offset = 0;           // of the address from the buffer's start

    // Whether `length` bytes from the address stay inside the buffer.
    bool fits(uint64_t length) const { return offset <= size && length <= size - offset; }
};

class SecureBufferRegistry {
public:
    SecureBufferRegistry();  // out of line, where Buffer is complete
    SecureBufferRegistry(const SecureBufferRegistry &) = delete;
    SecureBufferRegistry &operator=(const SecureBufferRegistry &) = delete;
    ~SecureBufferRegistry();

    // nullptr when the mappings cannot be made.
    void *allocate(size_t size);
    // Ignores anything but a live buffer's reference.
    void release(void *reference);
    void clear();

    // The buffer that `address` lies in, or false when it lies in none.
    bool resolve(const void *address, SecureSpan *span) const;

private:
    struct Buffer;
    std::map<uintptr_t, std::unique_ptr<Buffer>> mBuffers;  // by reference address
};

}  // namespace swtrusted
