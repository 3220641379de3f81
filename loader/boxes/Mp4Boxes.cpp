#include "boxes/Mp4Boxes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "boxes/ByteCursor.h"
#include "boxes/ContainerBoxes.h"
#include "boxes/SampleCounts.h"

namespace prplay {

namespace {

// Deeper than any real file nests them.
constexpr int kMaxDepth = 8;
constexpr uint32_t kCountingBoxes[] = {boxType("senc"), boxType("trun"), boxType("stsz"),
                                       boxType("stz2"), boxType("saiz")};

// The sample count of a counting box, read from the first bytes of its
// payload as the box's own reader reads it. False when the box is too
// short to hold it.
bool declaredCount(const ReadAt &read, const Mp4Box &box, uint64_t *count) {
    uint8_t bytes[32];  // more than any counting box's fields up to its count
    const size_t size =
        static_cast<size_t>(std::min<uint64_t>(sizeof bytes, box.size - box.header));
    if (!read(box.payload(), bytes, size)) {
        return false;
    }
    ByteCursor in(bytes, size);
    in.skip(1);  // version
    const uint32_t flags = in.u24();
    uint32_t auxType = 0;
    switch (box.type) {
        case boxType("trun"):
            *count = readRunCount(in);
            break;
        case boxType("senc"):
            *count = readSencCount(in);
            break;
        case boxType("stsz"):
        case boxType("stz2"):
            *count = readSampleSizeFields(in, box.type == boxType("stz2")).count;
            break;
        case boxType("saiz"):
            readAuxInfoType(in, flags, &auxType);
            *count = readAuxSizeFields(in).count;
            break;
        default:
            return false;
    }
    return in.ok();
}

// Adds up the counts of the boxes in [offset, end), descending into
// containers; false with *why once one kind's sum passes fileSize.
bool countSamples(const ReadAt &read, uint64_t offset, uint64_t end, int depth, uint64_t fileSize,
                  uint64_t (&totals)[std::size(kCountingBoxes)], std::string *why) {
    Mp4Box box;
    for (; offset < end && readBox(read, offset, end, &box); offset += box.size) {
        const uint64_t payload = offset + box.header;
        const uint64_t boxEnd = offset + box.size;
        if (isContainerBox(box.type)) {
            if (depth < kMaxDepth &&
                !countSamples(read, payload, boxEnd, depth + 1, fileSize, totals, why)) {
                return false;
            }
            continue;
        }
        for (size_t kind = 0; kind < std::size(kCountingBoxes); ++kind) {
            uint64_t count = 0;
            if (box.type != kCountingBoxes[kind] || !declaredCount(read, box, &count)) {
                continue;
            }
            totals[kind] += count;
            if (totals[kind] > fileSize) {
                *why = "its " + boxTypeName(kCountingBoxes[kind]) + " boxes declare " +
                       std::to_string(totals[kind]) + " samples, more than the file's " +
                       std::to_string(fileSize) + " bytes";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string boxTypeName(uint32_t type) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(type >> shift);
        name.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return name;
}

bool readBox(const ReadAt &read, uint64_t offset, uint64_t end, Mp4Box *box) {
    uint8_t bytes[16];
    if (offset > end || end - offset < 8 || !read(offset, bytes, 8)) {
        return false;
    }
    ByteCursor in(bytes, sizeof bytes);
    box->offset = offset;
    box->size = in.u32();
    box->type = in.u32();
    box->header = 8;
    box->toEnd = box->size == 0;
    if (box->size == 1) {
        if (end - offset < 16 || !read(offset + 8, bytes + 8, 8)) {
            return false;
        }
        box->size = in.u64();
        box->header = 16;
    } else if (box->size == 0) {
        box->size = end - offset;  // runs to the end of its parent
    }
    return box->size >= box->header && box->size <= end - offset;
}

bool forEachChild(const ReadAt &read, const Mp4Box &parent, uint64_t from, uint64_t base,
                  const std::function<bool(const Mp4Box &)> &visit, std::string *problem) {
    Mp4Box box;
    for (uint64_t offset = from; offset < parent.end(); offset += box.size) {
        if (!readBox(read, offset, parent.end(), &box)) {
            *problem = "a box at byte " + std::to_string(base + offset) + " runs past its " +
                       boxTypeName(parent.type) + " box at byte " +
                       std::to_string(base + parent.offset);
            return false;
        }
        if (!visit(box)) {
            return false;
        }
    }
    return true;
}

ReadAt memoryReader(const uint8_t *data, size_t size) {
    return [data, size](uint64_t offset, uint8_t *out, size_t count) {
        if (offset > size || count > size - offset) {
            return false;
        }
        std::memcpy(out, data + offset, count);
        return true;
    };
}

bool sampleCountsFit(const ReadAt &read, uint64_t fileSize, std::string *why) {
    uint64_t totals[std::size(kCountingBoxes)] = {};
    return countSamples(read, 0, fileSize, 0, fileSize, totals, why);
}

}  // namespace prplay
