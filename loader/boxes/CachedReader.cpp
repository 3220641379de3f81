#include "boxes/CachedReader.h"

#include <algorithm>
#include <cstring>

namespace prplay {

bool CachedReader::read(uint64_t offset, uint8_t *out, size_t size, uint64_t limit) {
    if (offset > limit || size > limit - offset) {
        return false;
    }
    const bool cached = offset >= mBlockOffset && offset - mBlockOffset <= mBlock.size() &&
                        size <= mBlock.size() - (offset - mBlockOffset);
    if (!cached) {
        if (size > kBlock) {
            return mRead(offset, out, size);
        }
        mBlock.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, limit - offset)));
        if (!mRead(offset, mBlock.data(), mBlock.size())) {
            // Near the end of an input whose size is not known: only what
            // was asked for.
            mBlock.clear();
            return mRead(offset, out, size);
        }
        mBlockOffset = offset;
    }
    if (size != 0) {
        std::memcpy(out, mBlock.data() + (offset - mBlockOffset), size);
    }
    return true;
}

}  // namespace prplay
