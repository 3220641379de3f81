#include "boxes/DemuxerPatches.h"

#include <algorithm>

namespace prplay {

void DemuxerPatches::hide(uint64_t typeField) { add({typeField, {'f', 'r', 'e', 'e'}}); }

void DemuxerPatches::setWord(uint64_t offset, uint32_t value) {
    add({offset,
         {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}});
}

void DemuxerPatches::setDecodeTime(uint64_t field, bool wide, uint64_t value) {
    if (wide) {
        setWord(field, static_cast<uint32_t>(value >> 32));
        setWord(field + 4, static_cast<uint32_t>(value));
    } else {
        setWord(field, static_cast<uint32_t>(value));
    }
}

// The walk adds patches front to back, but within one box in the order its
// reader meets them: those few go into place.
void DemuxerPatches::add(const Patch &patch) {
    const auto after =
        std::upper_bound(mPatches.begin(), mPatches.end(), patch.offset,
                         [](uint64_t at, const Patch &candidate) { return at < candidate.offset; });
    mPatches.insert(after, patch);
}

void DemuxerPatches::apply(uint64_t offset, uint8_t *data, size_t size) const {
    const uint64_t end = offset + size;
    auto patch =
        std::lower_bound(mPatches.begin(), mPatches.end(), offset > 3 ? offset - 3 : 0,
                         [](const Patch &candidate, uint64_t at) { return candidate.offset < at; });
    for (; patch != mPatches.end() && patch->offset < end; ++patch) {
        for (uint64_t byte = std::max(patch->offset, offset);
             byte < std::min(patch->offset + 4, end); ++byte) {
            data[byte - offset] = patch->bytes[byte - patch->offset];
        }
    }
}

}  // namespace prplay
