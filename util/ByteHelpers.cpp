// Byte-order and string helpers of PRCryptoPlugin. Exported for callers of
// the library; nothing inside the plugin depends on them. A null pointer
// makes each of them do nothing.
#include <cstring>

#include "PRCryptoPlugin.h"

namespace android {

static_assert(sizeof(wchar_t) == 4, "destination sizes count 4-byte wide characters");

void PRCryptoPlugin::byteSwap(const uint8_t *src, uint8_t *dst, uint32_t len) {
    if (src == nullptr || dst == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < len; ++i) {
        dst[len - 1 - i] = src[i];
    }
}

bool PRCryptoPlugin::isKidValid(const uint8_t *kid) {
    if (kid == nullptr) {
        return false;
    }
    // Two 8-byte words: a zero key ID, which every clear-video sample
    // carries, is told in two loads instead of sixteen.
    uint64_t words[2];
    memcpy(words, kid, sizeof(words));
    return (words[0] | words[1]) != 0;
}

uint64_t PRCryptoPlugin::convertToNativeIv(const uint8_t *iv) {
    if (iv == nullptr) {
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | iv[i];
    }
    return value;
}

uint32_t PRCryptoPlugin::prWideStringLen(const uint16_t *str) {
    if (str == nullptr) {
        return 0;
    }
    uint32_t length = 0;
    while (str[length] != 0) {
        ++length;
    }
    return length;
}

wchar_t *PRCryptoPlugin::prStrToWstr(const char *src, wchar_t *dst, int32_t size) {
    if (src == nullptr || dst == nullptr) {
        return nullptr;
    }
    if (size < static_cast<int32_t>(sizeof(wchar_t))) {
        return dst;
    }
    const size_t length = strlen(src);
    const size_t capacity = static_cast<size_t>(size) / sizeof(wchar_t);
    size_t last;
    if (length < capacity) {
        last = length;  // the source's own zero byte becomes the terminator
    } else {
        dst[capacity - 1] = 0;
        if (capacity == 1) {
            return dst;
        }
        last = capacity - 2;
    }
    // Highest index first, so that widening in place (dst at src) is safe.
    for (size_t k = last + 1; k-- > 0;) {
        dst[k] = static_cast<wchar_t>(static_cast<unsigned char>(src[k]));
    }
    return dst;
}

}  // namespace android
