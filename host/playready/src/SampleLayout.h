// How a descriptor table lays out a sample: record by record, clear bytes
// up to the record's encryptedOffset, then its encryptedLength encrypted
// bytes, whose keystream starts at the record's (iv, blockOffset,
// byteOffset). Records are read byte-wise: the table may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CtrKeystream.h"
#include "playready.h"
#include "trusted_client_control.h"

namespace swtrusted {

struct Subsample {
    uint64_t begin = 0;   // of the encrypted bytes, in the sample
    uint64_t length = 0;  // encrypted bytes
    CtrPosition start{};  // keystream position of the first encrypted byte
    bool isWmdrm = false;

    uint64_t end() const { return begin + length; }
};

// Record `index` of `table`, copied out byte-wise.
inline SampleDescriptor readRecord(const SampleDescriptor *table, size_t index) {
    SampleDescriptor raw;
    std::memcpy(&raw, reinterpret_cast<const uint8_t *>(table) + index * sizeof raw, sizeof raw);
    return raw;
}

class SampleLayout {
public:
    // `table` holds `count` records; count must be at least 1.
    SampleLayout(const SampleDescriptor *table, uint8_t count);

    // Replaces record 0's encrypted length (chunk calls).
    void setFirstLength(uint64_t length) { mFirstLength = length; }

    uint8_t count() const { return mCount; }
    // Inline: read several times over for every record of every call.
    Subsample record(size_t index) const {
        const SampleDescriptor raw = readRecord(mTable, index);
        Subsample subsample;
        subsample.begin = raw.encryptedOffset;
        subsample.length = index == 0 ? mFirstLength : raw.encryptedLength;
        std::memcpy(subsample.start.iv, raw.iv, sizeof raw.iv);
        subsample.start.block = raw.blockOffset;
        subsample.start.byteOffset = raw.byteOffset;
        subsample.isWmdrm = raw.isWmdrm != 0;
        return subsample;
    }
    bool hasWmdrmRecord() const;

    // Whether every record starts at or after the previous record's
    // encrypted end without overflowing; stores the last encrypted end.
    bool inOrder(uint64_t *sampleEnd) const;

    // Writes sample bytes [begin, end) to `out` (out[0] being sample byte
    // `begin`), reading them from `in` (in[0] likewise): clear bytes copied,
    // encrypted bytes decrypted. `in` may equal `out`. Needs inOrder().
    // False if the cipher failed.
    bool transform(const Key &key, const uint8_t *in, uint64_t begin, uint64_t end,
                   uint8_t *out) const;

private:
    const SampleDescriptor *mTable;
    uint8_t mCount;
    uint64_t mFirstLength;
};

}  // namespace swtrusted
