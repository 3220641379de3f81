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

// The call's arguments as the input gives them, in exactly sized copies.
struct FieldCall {
    bool includeTags;
    bool aliased;
    uint32_t headLen;
    uint32_t tailLen;
    uint32_t dataSize;
    std::unique_ptr<uint8_t[]> head, tail, data;
    const uint8_t *dataPtr;
    const uint8_t *headPtr;
    const uint8_t *tailPtr;
};

// False when the input is too short for the form its flags ask for.
bool readCall(const uint8_t *input, size_t size, FieldCall &call) {
    const uint8_t flags = input[0];
    call.includeTags = (flags & 1) != 0;
    call.aliased = (flags & 2) != 0;
    call.headLen = input[1];
    call.tailLen = input[2];
    size_t pos = 3;
    if (call.aliased) {
        if (size < 11) {
            return false;
        }
        call.headLen = le32(input + 3);
        call.tailLen = le32(input + 7);
        pos = 11;
    } else {
        if (size < pos + call.headLen + call.tailLen) {
            return false;
        }
        call.head = copyOf(input + pos, call.headLen);
        call.tail = copyOf(input + pos + call.headLen, call.tailLen);
        pos += call.headLen + call.tailLen;
    }
    call.dataSize = static_cast<uint32_t>(size - pos);
    call.data = copyOf(input + pos, call.dataSize);
    call.dataPtr = (flags & 4) != 0 ? nullptr : call.data.get();
    const uint8_t *head = call.aliased ? call.data.get() : call.head.get();
    const uint8_t *tail = call.aliased ? call.data.get() : call.tail.get();
    call.headPtr = (flags & 8) != 0 ? nullptr : head;
    call.tailPtr = (flags & 16) != 0 ? nullptr : tail;
    return true;
}

// A found span lies inside the data, is non-empty and is framed by the tags
// as asked.
void checkSpan(const FieldCall &call, const uint8_t *buffer, uint32_t bufferSize) {
    const uint8_t *end = call.dataPtr + call.dataSize;
    FUZZ_CHECK(buffer >= call.dataPtr && buffer < end);
    FUZZ_CHECK(bufferSize > 0 && bufferSize <= static_cast<size_t>(end - buffer));
    const uint8_t *spanEnd = buffer + bufferSize;
    if (call.includeTags) {
        // The span starts where the head tag matched and ends with the tail tag.
        FUZZ_CHECK(call.headLen <= static_cast<size_t>(end - buffer));
        FUZZ_CHECK(std::memcmp(buffer, call.headPtr, call.headLen) == 0);
        FUZZ_CHECK(call.tailLen <= bufferSize);
        FUZZ_CHECK(std::memcmp(spanEnd - call.tailLen, call.tailPtr, call.tailLen) == 0);
    } else {
        // The head tag ends right before the span, the tail tag starts right after it.
        FUZZ_CHECK(call.headLen <= static_cast<size_t>(buffer - call.dataPtr));
        FUZZ_CHECK(std::memcmp(buffer - call.headLen, call.headPtr, call.headLen) == 0);
        FUZZ_CHECK(call.tailLen <= static_cast<size_t>(end - spanEnd));
        FUZZ_CHECK(std::memcmp(spanEnd, call.tailPtr, call.tailLen) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    FieldCall call{};
    if (size < 3 || size > UINT32_MAX || !readCall(input, size, call)) {
        return 0;
    }
    static const uint8_t kMarker = 0;
    const uint8_t *buffer = &kMarker;
    uint32_t bufferSize = 0x5a5a5a5a;
    const int32_t status = PRCryptoPlugin::extractXmlField(
        call.dataPtr, call.dataSize, call.headPtr, call.headLen, call.tailPtr, call.tailLen,
        call.includeTags, &buffer, &bufferSize);
    FUZZ_CHECK(status == 0 || status == android::BAD_VALUE);

    const bool badParameters = call.dataSize == 0 || call.dataPtr == nullptr ||
                               call.headPtr == nullptr || call.tailPtr == nullptr;
    if (status != 0) {
        // Untouched for bad parameters, cleared otherwise.
        if (badParameters) {
            FUZZ_CHECK(buffer == &kMarker && bufferSize == 0x5a5a5a5a);
        } else {
            FUZZ_CHECK(buffer == nullptr && bufferSize == 0);
        }
        return 0;
    }
    FUZZ_CHECK(!badParameters);
    checkSpan(call, buffer, bufferSize);
    return 0;
}
