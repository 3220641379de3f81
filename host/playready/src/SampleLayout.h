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
#include "trusted_client_types.h"

namespace swtrusted {

struct Subsample {
    uint64_t begin = 0;   // of the encrypted bytes, in the sample
    uint64_t length = 0;  // encrypted bytes
    CtrPosition start{};  // keystream position of the first encrypted byte
    bool isWmdrm = false;

    uint64_t end() const { return begin + length; }
};

// A field of record `index` of `table`, at `offset` in the record, read
// byte-wise. Fields one by one rather than the whole record: a record
// copied in overlapping pieces and then read field by field stalls.
template <typename Field>
Field readField(const SampleDescriptor *table, size_t index, size_t offset) {
    Field field;
    std::memcpy(
        &field,
        reinterpret_cast<const uint8_t *>(table) + index * sizeof(SampleDescriptor) + offset,
        sizeof field);
    return field;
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
        Subsample subsample;
        subsample.begin =
            readField<uint32_t>(mTable, index, offsetof(SampleDescriptor, encryptedOffset));
        subsample.length =
            index == 0
                ? mFirstLength
                : readField<uint32_t>(mTable, index, offsetof(SampleDescriptor, encryptedLength));
        std::memcpy(subsample.start.iv,
                    reinterpret_cast<const uint8_t *>(mTable) + index * sizeof(SampleDescriptor) +
                        offsetof(SampleDescriptor, iv),
                    sizeof subsample.start.iv);
        subsample.start.block =
            readField<uint64_t>(mTable, index, offsetof(SampleDescriptor, blockOffset));
        subsample.start.byteOffset =
            readField<uint8_t>(mTable, index, offsetof(SampleDescriptor, byteOffset));
        subsample.isWmdrm =
            readField<uint8_t>(mTable, index, offsetof(SampleDescriptor, isWmdrm)) != 0;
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
