// DemuxerPatches: the bytes the demuxer is shown otherwise than the input
// holds them, four at a time: the encryption boxes renamed 'free' (it
// pairs them with the wrong samples in some layouts), a box of size 0 that
// closes a segment given its size, a later Period's init segment hidden and
// its decode times moved to where the Period starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace prplay {

class DemuxerPatches {
public:
    // The four bytes of a box's type at `typeField` read 'free'.
    void hide(uint64_t typeField);
    // The big-endian 32 bits at `offset` read `value`.
    void setWord(uint64_t offset, uint32_t value);
    // A tfdt's decode time at `field`, of 64 bits when `wide`.
    void setDecodeTime(uint64_t field, bool wide, uint64_t value);
    // apply patches the `size` bytes at `offset` that the demuxer reads.
    void apply(uint64_t offset, uint8_t *data, size_t size) const;

private:
    struct Patch {
        uint64_t offset;
        uint8_t bytes[4];
    };
    void add(const Patch &patch);

    std::vector<Patch> mPatches;  // in increasing order of offset
};

}  // namespace prplay
