#include "manifest/SegmentIndex.h"

#include <vector>

#include "boxes/ByteCursor.h"

namespace prplay {

namespace {

// An index larger than this (some 350000 references) is no real one.
constexpr uint64_t kMaxIndexBox = 4u << 20;

// The first top-level sidx, before the media; *found false when there is
// none.
bool findIndex(const ReadAt &read, uint64_t size, bool *found, uint64_t *offset) {
    *found = false;
    Mp4Box box;
    for (uint64_t at = 0; at < size; at = box.end()) {
        if (!readBox(read, at, size, &box)) {
            return false;
        }
        if (box.type == boxType("sidx")) {
            *found = true;
            *offset = box.offset;
            return true;
        }
        if (box.type == boxType("moof") || box.type == boxType("mdat")) {
            return true;
        }
    }
    return true;
}

// Reads the sidx at `offset`, which must fit `end`: counts its media
// references and queues the indexes it refers to.
bool readIndex(const ReadAt &read, uint64_t offset, uint64_t end, uint64_t *count,
               std::vector<std::pair<uint64_t, uint64_t>> *nested) {
    Mp4Box box;
    if (!readBox(read, offset, end, &box) || box.type != boxType("sidx") ||
        box.size - box.header > kMaxIndexBox) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(box.size - box.header));
    if (!read(box.payload(), bytes.data(), bytes.size())) {
        return false;
    }
    ByteCursor in(bytes.data(), bytes.size());
    const bool wide = in.u8() == 1;
    in.skip(3 + 4 + 4);  // flags, reference ID, time scale
    in.sized(wide);      // earliest presentation time
    uint64_t at = box.end() + in.sized(wide);
    in.skip(2);
    const uint32_t references = in.u16();
    for (uint32_t i = 0; i < references && in.ok(); ++i) {
        const uint32_t word = in.u32();
        in.skip(8);  // duration, stream access point
        const uint64_t referenced = word & 0x7fffffffu;
        if (at > end || referenced > end - at) {
            return false;
        }
        // An index refers to another within the bytes it references.
        if ((word >> 31) != 0) {
            nested->emplace_back(at, at + referenced);
        } else {
            ++*count;
        }
        at += referenced;
    }
    return in.ok();
}

}  // namespace

bool countIndexedSegments(const ReadAt &read, uint64_t size, uint64_t *count) {
    *count = 0;
    bool found = false;
    uint64_t first = 0;
    if (!findIndex(read, size, &found, &first)) {
        return false;
    }
    if (!found) {
        return true;
    }
    // Each nested index lies inside its reference, past the index naming
    // it: the ranges never overlap, and the work stays within the file.
    std::vector<std::pair<uint64_t, uint64_t>> pending{{first, size}};
    while (!pending.empty()) {
        const std::pair<uint64_t, uint64_t> range = pending.back();
        pending.pop_back();
        if (!readIndex(read, range.first, range.second, count, &pending)) {
            return false;
        }
    }
    return true;
}

}  // namespace prplay
