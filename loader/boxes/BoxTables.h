// BoxTables: reading a box held in memory: its version and flags, and the
// tables of entries it holds, as views into the buffer rather than copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "boxes/ByteCursor.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {

// `count` big-endian entries of `width`-byte fields at `offset` of the
// buffer that holds the box.
struct TableView {
    size_t offset = 0;
    uint32_t count = 0;
    uint32_t width = 4;
    uint32_t fields = 1;  // per entry
};

// The buffer a box lies in: its bytes, and where they start in the input.
struct BoxBuffer {
    const std::vector<uint8_t> &bytes;
    uint64_t inputOffset;
};

// The payload of a full box after its version and flags (and, for a uuid
// box, its user type), and where that lies in the buffer.
struct FullBox {
    uint8_t version = 0;
    uint32_t flags = 0;
    size_t base = 0;  // of the cursor's first byte in the buffer
    ByteCursor in{nullptr, 0};
};

FullBox fullBox(const BoxBuffer &buffer, const Mp4Box &box);

// A view of `count` entries of `fields` fields of `width` bytes at the
// cursor's position, which moves past them; false when they do not fit.
bool takeTable(FullBox &full, uint32_t count, uint32_t width, uint32_t fields, TableView *view);

// Field `field` of entry `index` of `table`, read from `bytes`; 0 past the
// end.
uint64_t tableEntry(const std::vector<uint8_t> &bytes, const TableView &table, uint32_t index,
                    uint32_t field = 0);

}  // namespace prplay
