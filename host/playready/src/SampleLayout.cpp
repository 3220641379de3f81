#include "SampleLayout.h"

#include <algorithm>
#include <cstring>

namespace swtrusted {

namespace {

// Copies the clear sample bytes [from, to) that fall inside the window
// [begin, end); `in` and `out` both start at sample byte `begin`.
void copyClear(const uint8_t *in, uint64_t from, uint64_t to, uint64_t begin, uint64_t end,
               uint8_t *out) {
    const uint64_t first = std::max(from, begin);
    const uint64_t last = std::min(to, end);
    if (first < last && in != out) {
        std::memcpy(out + (first - begin), in + (first - begin), static_cast<size_t>(last - first));
    }
}

}  // namespace

SampleLayout::SampleLayout(const SampleDescriptor *table, uint8_t count)
    : mTable(table),
      mCount(count),
      mFirstLength(readField<uint32_t>(table, 0, offsetof(SampleDescriptor, encryptedLength))) {}

bool SampleLayout::hasWmdrmRecord() const {
    for (size_t i = 0; i < mCount; ++i) {
        if (record(i).isWmdrm) {
            return true;
        }
    }
    return false;
}

bool SampleLayout::inOrder(uint64_t *sampleEnd) const {
    uint64_t previousEnd = 0;
    for (size_t i = 0; i < mCount; ++i) {
        const Subsample subsample = record(i);
        if (subsample.begin < previousEnd || subsample.length > UINT64_MAX - subsample.begin) {
            return false;
        }
        previousEnd = subsample.end();
    }
    *sampleEnd = previousEnd;
    return true;
}

bool SampleLayout::transform(const Key &key, const uint8_t *in, uint64_t begin, uint64_t end,
                             uint8_t *out) const {
    ThreadCipher &cipher = threadCipher();
    uint64_t previousEnd = 0;
    for (size_t i = 0; i < mCount; ++i) {
        const Subsample subsample = record(i);
        copyClear(in, previousEnd, subsample.begin, begin, end, out);
        const uint64_t first = std::max(subsample.begin, begin);
        const uint64_t last = std::min(subsample.end(), end);
        if (first < last &&
            !applyCtrKeystream(cipher, key, subsample.start.advancedBy(first - subsample.begin),
                               in + (first - begin), out + (first - begin),
                               static_cast<size_t>(last - first))) {
            return false;
        }
        previousEnd = subsample.end();
    }
    copyClear(in, previousEnd, end, begin, end, out);
    return true;
}

}  // namespace swtrusted
