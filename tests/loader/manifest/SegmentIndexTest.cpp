// Counting a single file's segments from its segment index: media
// references count, an index that refers to others is counted through,
// whether they nest or chain, and an index that points outside the file or
// at something else does not hold together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "manifest/SegmentIndex.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes *out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

Bytes box(const char *type, const Bytes &payload) {
    Bytes out;
    put32(&out, static_cast<uint32_t>(payload.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Media bytes of `size` that an index references.
Bytes media(size_t size) { return Bytes(size, 0xee); }

// A version 0 sidx whose references start `gap` bytes after it, followed
// by what it references: media of each size, or (size 0) the next of
// `nested`, which is referenced whole.
Bytes indexBox(const std::vector<uint32_t> &sizes, std::vector<Bytes> nested = {},
               uint32_t gap = 0) {
    Bytes payload = {0, 0, 0, 0};
    put32(&payload, 1);     // reference ID
    put32(&payload, 1000);  // time scale
    put32(&payload, 0);     // earliest presentation time
    put32(&payload, gap);   // first offset
    payload.push_back(0);   // reserved
    payload.push_back(0);
    payload.push_back(0);
    payload.push_back(static_cast<uint8_t>(sizes.size()));
    Bytes after(gap, 0);
    size_t next = 0;
    for (const uint32_t size : sizes) {
        const Bytes referenced = size != 0 ? media(size) : nested.at(next++);
        put32(&payload, (size != 0 ? 0u : 0x80000000u) | static_cast<uint32_t>(referenced.size()));
        put32(&payload, 1000);         // duration
        put32(&payload, 0x90000000u);  // starts with a stream access point
        after.insert(after.end(), referenced.begin(), referenced.end());
    }
    Bytes out = box("sidx", payload);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

Bytes file(const std::vector<Bytes> &boxes) {
    Bytes out = box("ftyp", Bytes(8, 'a'));
    for (const Bytes &part : boxes) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

struct Case {
    const char *name;
    Bytes bytes;
    bool holds;
    uint64_t segments;
};

TEST(SegmentIndexTest, CountsMediaReferencesThroughNestedIndexes) {
    Bytes pastTheEnd = file({box("moov", {}), indexBox({100, 100})});
    pastTheEnd.resize(pastTheEnd.size() - 1);
    Bytes notAnIndex = indexBox({0, 40}, {box("moof", Bytes(52, 0))});
    const Case cases[] = {
        {"no index before the media", file({box("moov", {}), box("moof", {}), box("mdat", {})}),
         true, 0},
        {"three media references", file({box("moov", {}), indexBox({100, 120, 80})}), true, 3},
        {"references after a gap", file({box("moov", {}), indexBox({50, 50}, {}, 16)}), true, 2},
        {"an index of indexes",
         file({indexBox({0, 0}, {indexBox({10, 10}), indexBox({10, 10, 10})})}), true, 5},
        {"media and an index side by side", file({indexBox({30, 0}, {indexBox({10, 10})})}), true,
         3},
        {"a chain: each index's last reference the next",
         file({indexBox({10, 0}, {indexBox({10, 0}, {indexBox({10, 10})})})}), true, 4},
        {"a reference past the end of the file", pastTheEnd, false, 0},
        {"a nested reference to what is no index", file({notAnIndex}), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes &bytes = c.bytes;
        const ReadAt read = [&bytes](uint64_t offset, uint8_t *out, size_t size) {
            if (offset > bytes.size() || size > bytes.size() - offset) {
                return false;
            }
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + size), out);
            return true;
        };
        uint64_t count = 99;
        EXPECT_EQ(countIndexedSegments(read, bytes.size(), &count), c.holds);
        if (c.holds) {
            EXPECT_EQ(count, c.segments);
        }
    }
}

}  // namespace
}  // namespace prplay
