// PRCryptoPlugin::extractXmlField with arbitrary data and tags. Input:
// flags u8, head length u8, tail length u8, the head tag, the tail tag,
// then the data. Flags: bit 0 includeTags; bit 1 both tags alias the data
// with the 32-bit lengths of bytes 1 to 4 instead (reads stay in the data
// whatever the lengths); bits 2 to 4 pass a null data, head or tail.
// Properties: the status is 0 or -22; on 0 the span lies inside the data,
// is non-empty and is framed by the tags as asked; on -22 the outputs are
// untouched for bad parameters and cleared otherwise.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "PRCryptoPlugin.h"

namespace {

using android::PRCryptoPlugin;

// Exactly sized heap copies: a read past any of them is an overflow.
std::unique_ptr<uint8_t[]> copyOf(const uint8_t *bytes, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(copy.get(), bytes, size);
    }
    return copy;
}

uint32_t le32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    if (size < 3 || size > UINT32_MAX) {
        return 0;
    }
    const uint8_t flags = input[0];
    const bool includeTags = (flags & 1) != 0;
    const bool aliased = (flags & 2) != 0;
    uint32_t headLen = input[1];
    uint32_t tailLen = input[2];
    size_t pos = 3;
    std::unique_ptr<uint8_t[]> head, tail, data;
    uint32_t dataSize = 0;
    if (aliased) {
        if (size < 11) {
            return 0;
        }
        headLen = le32(input + 3);
        tailLen = le32(input + 7);
        pos = 11;
        dataSize = static_cast<uint32_t>(size - pos);
        data = copyOf(input + pos, dataSize);
    } else {
        if (size < pos + headLen + tailLen) {
            return 0;
        }
        head = copyOf(input + pos, headLen);
        tail = copyOf(input + pos + headLen, tailLen);
        pos += headLen + tailLen;
        dataSize = static_cast<uint32_t>(size - pos);
        data = copyOf(input + pos, dataSize);
    }
    const uint8_t *dataPtr = (flags & 4) != 0 ? nullptr : data.get();
    const uint8_t *headPtr = (flags & 8) != 0 ? nullptr : aliased ? data.get() : head.get();
    const uint8_t *tailPtr = (flags & 16) != 0 ? nullptr : aliased ? data.get() : tail.get();

    static const uint8_t kMarker = 0;
    const uint8_t *buffer = &kMarker;
    uint32_t bufferSize = 0x5a5a5a5a;
    const int32_t status = PRCryptoPlugin::extractXmlField(
        dataPtr, dataSize, headPtr, headLen, tailPtr, tailLen, includeTags, &buffer, &bufferSize);
    FUZZ_CHECK(status == 0 || status == android::BAD_VALUE);

    const bool badParameters =
        dataSize == 0 || dataPtr == nullptr || headPtr == nullptr || tailPtr == nullptr;
    if (status != 0) {
        if (badParameters) {
            FUZZ_CHECK(buffer == &kMarker && bufferSize == 0x5a5a5a5a);
        } else {
            FUZZ_CHECK(buffer == nullptr && bufferSize == 0);
        }
        return 0;
    }
    FUZZ_CHECK(!badParameters);
    const uint8_t *end = dataPtr + dataSize;
    FUZZ_CHECK(buffer >= dataPtr && buffer < end);
    FUZZ_CHECK(bufferSize > 0 && bufferSize <= static_cast<size_t>(end - buffer));
    const uint8_t *spanEnd = buffer + bufferSize;
    if (includeTags) {
        // The span starts where the head tag matched and ends with the tail tag.
        FUZZ_CHECK(headLen <= static_cast<size_t>(end - buffer));
        FUZZ_CHECK(std::memcmp(buffer, headPtr, headLen) == 0);
        FUZZ_CHECK(tailLen <= bufferSize);
        FUZZ_CHECK(std::memcmp(spanEnd - tailLen, tailPtr, tailLen) == 0);
    } else {
        // The head tag ends right before the span, the tail tag starts right after it.
        FUZZ_CHECK(headLen <= static_cast<size_t>(buffer - dataPtr));
        FUZZ_CHECK(std::memcmp(buffer - headLen, headPtr, headLen) == 0);
        FUZZ_CHECK(tailLen <= static_cast<size_t>(end - spanEnd));
        FUZZ_CHECK(std::memcmp(spanEnd, tailPtr, tailLen) == 0);
    }
    return 0;
}
