#include "boxes/BoxTables.h"

namespace prplay {

FullBox fullBox(const BoxBuffer &buffer, const Mp4Box &box) {
    FullBox full;
    const size_t skip = box.type == boxType("uuid") ? 16 : 0;
    const size_t end = static_cast<size_t>(box.end());
    full.base = static_cast<size_t>(box.payload()) + skip;
    full.in = ByteCursor(buffer.bytes.data() + full.base, full.base <= end ? end - full.base : 0);
    if (full.base > end) {
        full.in.has(1);  // marks it failed
    }
    full.version = full.in.u8();
    full.flags = full.in.u24();
    return full;
}

bool takeTable(FullBox &full, uint32_t count, uint32_t width, uint32_t fields, TableView *view) {
    const uint64_t bytes = uint64_t{count} * width * fields;
    if (!full.in.ok() || bytes > full.in.left()) {
        return false;
    }
    *view = TableView{full.base + full.in.position(), count, width, fields};
    full.in.skip(static_cast<size_t>(bytes));
    return true;
}

uint64_t tableEntry(const std::vector<uint8_t> &bytes, const TableView &table, uint32_t index,
                    uint32_t field) {
    if (index >= table.count || field >= table.fields) {
        return 0;
    }
    const size_t at =
        table.offset + (static_cast<size_t>(index) * table.fields + field) * table.width;
    return ByteCursor(bytes.data() + at, table.width).uN(table.width);
}

}  // namespace prplay
