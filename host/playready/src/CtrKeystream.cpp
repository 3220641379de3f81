#include "CtrKeystream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "RegionCheck.h"

namespace swtrusted {

namespace {

constexpr uint64_t kBlockSize = 16;

// One AES-128-CTR context per thread, set up once; each segment re-keys it
// without fetching the cipher again.
class ThreadCipher {
public:
    ThreadCipher() : mContext(EVP_CIPHER_CTX_new()) {
        mReady = mContext != nullptr &&
                 EVP_EncryptInit_ex(mContext, EVP_aes_128_ctr(), nullptr, nullptr, nullptr) == 1;
    }
    ~ThreadCipher() { EVP_CIPHER_CTX_free(mContext); }
    ThreadCipher(const ThreadCipher &) = delete;
    ThreadCipher &operator=(const ThreadCipher &) = delete;

    EVP_CIPHER_CTX *context() { return mReady ? mContext : nullptr; }

private:
    EVP_CIPHER_CTX *mContext;
    bool mReady = false;
};

thread_local ThreadCipher tCipher;

void storeBigEndian64(uint64_t value, uint8_t *out) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

bool update(EVP_CIPHER_CTX *context, const uint8_t *in, uint8_t *out, size_t length) {
    while (length > 0) {
        const int piece = static_cast<int>(std::min<size_t>(length, INT_MAX / 2));
        int written = 0;
        if (EVP_EncryptUpdate(context, out, &written, in, piece) != 1 || written != piece) {
            return false;
        }
        in += piece;
        out += piece;
        length -= static_cast<size_t>(piece);
    }
    return true;
}

// A run of keystream in which the 64-bit counter does not wrap.
bool applySegment(EVP_CIPHER_CTX *context, const Key &key, const CtrPosition &start,
                  const uint8_t *in, uint8_t *out, size_t length) {
    uint8_t counter[kBlockSize];
    std::memcpy(counter, start.iv, sizeof start.iv);
    storeBigEndian64(start.block, counter + sizeof start.iv);
    if (EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), counter) != 1) {
        return false;
    }
    uint8_t skipped[kBlockSize] = {};
    return update(context, skipped, skipped, start.byteOffset) && update(context, in, out, length);
}

// Keystream bytes from `start` up to the end of counter block 2^64 - 1;
// UINT64_MAX when that lies beyond any length a caller can pass.
uint64_t bytesBeforeWrap(const CtrPosition &start) {
    const uint64_t blocksLeft = 0 - start.block;  // 2^64 - block, 0 standing for 2^64
    if (blocksLeft == 0 || blocksLeft > UINT64_MAX / kBlockSize) {
        return UINT64_MAX;
    }
    return blocksLeft * kBlockSize - start.byteOffset;
}

}  // namespace

CtrPosition CtrPosition::advancedBy(uint64_t distance) const {
    const uint64_t bytes = byteOffset + distance;
    CtrPosition next = *this;
    next.block = block + bytes / kBlockSize;  // wraps like the counter
    next.byteOffset = static_cast<uint8_t>(bytes % kBlockSize);
    return next;
}

bool applyCtrKeystream(const Key &key, const CtrPosition &start, const uint8_t *in, uint8_t *out,
                       size_t length) {
    checkRangeForLibcrypto(in, length, false, "the AES-CTR input");
    checkRangeForLibcrypto(out, length, true, "the AES-CTR output");
    EVP_CIPHER_CTX *context = tCipher.context();
    if (context == nullptr) {
        return false;
    }
    const uint64_t beforeWrap = bytesBeforeWrap(start);
    if (length <= beforeWrap) {
        return applySegment(context, key, start, in, out, length);
    }
    const size_t first = static_cast<size_t>(beforeWrap);
    return applySegment(context, key, start, in, out, first) &&
           applySegment(context, key, start.advancedBy(first), in + first, out + first,
                        length - first);
}

}  // namespace swtrusted
