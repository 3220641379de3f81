// What the loader reads of an MP4's boxes itself: box headers, bounded by
// their parents, and whether a file's declared sample counts fit it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace prplay {

// Reads `size` bytes at `offset` into `out`; false when they are not all
// there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t *out, size_t size)>;

// A box type as the big-endian number of its four characters.
constexpr uint32_t boxType(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

// The four characters of a box type, '?' for any that is not printable.
std::string boxTypeName(uint32_t type);

struct Mp4Box {
    uint32_t type = 0;
    uint64_t offset = 0;  // of its header
    uint64_t size = 0;    // the whole box, header included
    uint32_t header = 8;  // 8, or 16 with a 64-bit size
    bool toEnd = false;   // its size field says 0: it runs to the end of its parent
    uint64_t payload() const { return offset + header; }
    uint64_t end() const { return offset + size; }
};

// readBox reads the header of the box at `offset`, which must end at or
// before `end` (a size of 0 runs to `end`). False for one that does not
// fit, or whose header cannot be read.
bool readBox(const ReadAt &read, uint64_t offset, uint64_t end, Mp4Box *box);

// forEachChild calls `visit` with each box in [from, parent.end()) of
// `parent`, until it returns false. False with *problem when a child does
// not fit its parent (`base` is added to the offsets it names) or `visit`
// refused one.
bool forEachChild(const ReadAt &read, const Mp4Box &parent, uint64_t from, uint64_t base,
                  const std::function<bool(const Mp4Box &)> &visit, std::string *problem);

// Reads from bytes held in memory, which must outlive the reader.
ReadAt memoryReader(const uint8_t *data, size_t size);

// False, with the reason in *why, when the file's boxes of one kind that
// declare a sample count (senc, trun, stsz, stz2, saiz) declare more
// samples together than the file has bytes. libavformat keeps a record for
// each declared sample, even for records that take no bytes of the file,
// so that a few bytes could ask for gigabytes; no real file has more
// samples than bytes.
bool sampleCountsFit(const ReadAt &read, uint64_t fileSize, std::string *why);

}  // namespace prplay
