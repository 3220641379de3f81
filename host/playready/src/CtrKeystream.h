// AES-128-CTR as the trusted side applies it to a subsample. The counter
// block is the 8 IV bytes followed by a 64-bit big-endian block counter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trusted_client_control.h"

namespace swtrusted {

// A position in a subsample's keystream.
struct CtrPosition {
    uint8_t iv[8];
    uint64_t block;      // counter of the block the position lies in
    uint8_t byteOffset;  // 0 to 15: bytes into that block

    // The position `distance` keystream bytes further on.
    CtrPosition advancedBy(uint64_t distance) const;
};

// XORs `length` bytes of keystream from `start` onto `in`, into `out` (which
// may equal `in`). The block counter wraps within its 64 bits and never
// carries into the IV. Uses one cipher context per thread and allocates
// nothing. False if the cipher failed.
bool applyCtrKeystream(const Key &key, const CtrPosition &start, const uint8_t *in, uint8_t *out,
                       size_t length);

}  // namespace swtrusted
