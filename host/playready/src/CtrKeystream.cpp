#include "CtrKeystream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "RegionCheck.h"

namespace swtrusted {

namespace {

constexpr uint64_t kBlockSize = 16;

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

// The thread's AES-128-CTR context, set up once, with the key it holds and
// the keystream position it stands at.
class ThreadCipher {
public:
    ThreadCipher() : mContext(EVP_CIPHER_CTX_new()) {
        mReady = mContext != nullptr &&
                 EVP_EncryptInit_ex(mContext, EVP_aes_128_ctr(), nullptr, nullptr, nullptr) == 1;
    }
    ~ThreadCipher() { EVP_CIPHER_CTX_free(mContext); }
    ThreadCipher(const ThreadCipher &) = delete;
    ThreadCipher &operator=(const ThreadCipher &) = delete;

    // A run in which the 64-bit counter does not wrap, up to the end of
    // block 2^64 - 1 at most.
    bool applyRun(const Key &key, const CtrPosition &start, const uint8_t *in, uint8_t *out,
                  size_t length, bool endsAtWrap) {
        if (!mReady || !keyWith(key)) {
            return false;
        }
        if (!standsAt(start) && !moveTo(start)) {
            return false;
        }
        mPositioned = false;  // unknown until the update succeeded
        if (!update(mContext, in, out, length)) {
            return false;
        }
        // Field by field rather than a CtrPosition copy: the next call reads
        // them back at once, and a copy's mixed-width stores stall that.
        const uint64_t bytes = start.byteOffset + length;
        mNextBlock = start.block + bytes / kBlockSize;
        mNextByteOffset = static_cast<uint8_t>(bytes % kBlockSize);
        // Past block 2^64 - 1 the cipher would carry into the IV.
        mPositioned = !endsAtWrap;
        return true;
    }

private:
    bool keyWith(const Key &key) {
        if (mKeyed && holds(key)) {
            return true;
        }
        mPositioned = false;
        mKeyed = EVP_EncryptInit_ex(mContext, nullptr, nullptr, key.data(), nullptr) == 1;
        mKey = key;
        return mKeyed;
    }

    // Two 8-byte compares: std::array's == calls memcmp, for every subsample.
    bool holds(const Key &key) const {
        uint64_t held[2];
        uint64_t asked[2];
        std::memcpy(held, mKey.data(), sizeof held);
        std::memcpy(asked, key.data(), sizeof asked);
        return held[0] == asked[0] && held[1] == asked[1];
    }

    bool standsAt(const CtrPosition &start) const {
        return mPositioned && start.block == mNextBlock && start.byteOffset == mNextByteOffset &&
               std::memcmp(start.iv, mIv, sizeof mIv) == 0;
    }

    // Sets the counter block (keeping the key) and skips into the block.
    bool moveTo(const CtrPosition &start) {
        uint8_t counter[kBlockSize];
        std::memcpy(counter, start.iv, sizeof start.iv);
        storeBigEndian64(start.block, counter + sizeof start.iv);
        uint8_t skipped[kBlockSize] = {};
        mPositioned = false;
        if (EVP_EncryptInit_ex(mContext, nullptr, nullptr, nullptr, counter) != 1 ||
            !update(mContext, skipped, skipped, start.byteOffset)) {
            return false;
        }
        std::memcpy(mIv, start.iv, sizeof mIv);
        mNextBlock = start.block;
        mNextByteOffset = start.byteOffset;
        mPositioned = true;
        return true;
    }

    EVP_CIPHER_CTX *mContext;
    bool mReady = false;
    bool mKeyed = false;
    Key mKey{};
    // Where the cipher stands: IV (the same until the next moveTo, as the
    // counter never wraps inside a run), block and byte in the block.
    bool mPositioned = false;
    uint8_t mIv[8] = {};
    uint64_t mNextBlock = 0;
    uint8_t mNextByteOffset = 0;
};

ThreadCipher &threadCipher() {
    thread_local ThreadCipher cipher;
    return cipher;
}

bool applyCtrKeystream(const Key &key, const CtrPosition &start, const uint8_t *in, uint8_t *out,
                       size_t length) {
    return applyCtrKeystream(threadCipher(), key, start, in, out, length);
}

bool applyCtrKeystream(ThreadCipher &cipher, const Key &key, const CtrPosition &start,
                       const uint8_t *in, uint8_t *out, size_t length) {
    checkRangeForLibcrypto(in, length, false, "the AES-CTR input");
    checkRangeForLibcrypto(out, length, true, "the AES-CTR output");
    if (length == 0) {
        return true;
    }
    const uint64_t beforeWrap = bytesBeforeWrap(start);
    if (length < beforeWrap) {
        return cipher.applyRun(key, start, in, out, length, false);
    }
    // From block 0 on, no length a caller can pass reaches the next wrap.
    const size_t first = static_cast<size_t>(beforeWrap);
    return cipher.applyRun(key, start, in, out, first, true) &&
           (length == first || cipher.applyRun(key, start.advancedBy(first), in + first,
                                               out + first, length - first, false));
}

}  // namespace swtrusted
