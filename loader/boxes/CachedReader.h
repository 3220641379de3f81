// CachedReader: positional reads of small records that mostly follow each
// other (auxiliary information, sample after sample), served from one block
// read ahead, so that each sample does not cost a system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "boxes/Mp4Boxes.h"

namespace prplay {

class CachedReader {
public:
    explicit CachedReader(ReadAt read) : mRead(std::move(read)) {}

    // `size` bytes at `offset`, which must lie before `limit` (the end of
    // the input or of the segment they belong to); false when they are not
    // all there.
    bool read(uint64_t offset, uint8_t *out, size_t size, uint64_t limit);

private:
    static constexpr size_t kBlock = size_t{64} * 1024;

    ReadAt mRead;
    std::vector<uint8_t> mBlock;
    uint64_t mBlockOffset = 0;
};

}  // namespace prplay
