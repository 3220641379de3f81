// AES-128-CTR as the trusted side applies it to a subsample. The counter
// block is the 8 IV bytes followed by a 64-bit big-endian block counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "trusted_client_types.h"

namespace swtrusted {

// A position in a subsample's keystream.
struct CtrPosition {
    uint8_t iv[8];
    uint64_t block;      // counter of the block the position lies in
    uint8_t byteOffset;  // 0 to 15: bytes into that block

    // The position `distance` keystream bytes further on. Inline, as it is
    // taken for every subsample, and built field by field: a copy of the
    // whole struct is stored in pieces and read back at once, which stalls.
    CtrPosition advancedBy(uint64_t distance) const {
        const uint64_t bytes = byteOffset + distance;
        CtrPosition next;
        std::memcpy(next.iv, iv, sizeof iv);
        next.block = block + bytes / 16;  // wraps like the counter
        next.byteOffset = static_cast<uint8_t>(bytes % 16);
        return next;
    }
};

// XORs `length` bytes of keystream from `start` onto `in`, into `out` (which
// may equal `in`). The block counter wraps within its 64 bits and never
// carries into the IV. False if the cipher failed.
//
// One running keystream per thread: the thread's cipher context keeps its
// key and where it stands. A call with the same key that starts where the
// thread's last call ended goes on in the cipher as it is, mid-block too;
// only another key re-keys it, and only another position sets the counter
// block (and skips into it). So the encrypted parts of a sample, which one
// keystream runs through, cost one positioning per sample instead of a
// re-keying per part. Allocates nothing after a thread's first call.
bool applyCtrKeystream(const Key &key, const CtrPosition &start, const uint8_t *in, uint8_t *out,
                       size_t length);

// The calling thread's running keystream, for callers that apply many runs
// in a row and look it up once (thread-local storage in a shared library
// costs a call per lookup).
class ThreadCipher;
ThreadCipher &threadCipher();

// As above, on `cipher`, which must be the calling thread's.
bool applyCtrKeystream(ThreadCipher &cipher, const Key &key, const CtrPosition &start,
                       const uint8_t *in, uint8_t *out, size_t length);

}  // namespace swtrusted
