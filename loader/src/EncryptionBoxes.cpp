#include "EncryptionBoxes.h"

#include <cstring>

namespace prplay {

namespace {

constexpr uint8_t kPiffSampleEncryption[16] = {0xa2, 0x39, 0x4f, 0x52, 0x5a, 0x9b, 0x4f, 0x14,
                                               0xa2, 0x44, 0x6c, 0x42, 0x7c, 0x64, 0x8d, 0xf4};
constexpr uint32_t kSeig = boxType("seig");

// The payload of a full box after its version and flags (and, for a uuid
// box, its user type), and where that lies in the buffer.
struct FullBox {
    uint8_t version = 0;
    uint32_t flags = 0;
    size_t base = 0;  // of the cursor's first byte in the buffer
    ByteCursor in{nullptr, 0};
};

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

// A view of `count` entries of `fields` fields of `width` bytes at the
// cursor's position; false when they do not fit.
bool takeTable(FullBox &full, uint32_t count, uint32_t width, uint32_t fields, TableView *view) {
    const uint64_t bytes = uint64_t{count} * width * fields;
    if (!full.in.ok() || bytes > full.in.left()) {
        return false;
    }
    *view = TableView{full.base + full.in.position(), count, width, fields};
    full.in.skip(static_cast<size_t>(bytes));
    return true;
}

// Whether auxiliary information of the type a saiz or saio names (when
// its flags say it names one) is the track's encryption's.
bool ofScheme(FullBox &full, uint32_t scheme) {
    if ((full.flags & 1) == 0) {
        return true;
    }
    const uint32_t type = full.in.u32();
    full.in.skip(4);  // its parameter
    return type == scheme;
}

}  // namespace

uint64_t tableEntry(const std::vector<uint8_t> &bytes, const TableView &table, uint32_t index,
                    uint32_t field) {
    if (index >= table.count || field >= table.fields) {
        return 0;
    }
    const size_t at =
        table.offset + (static_cast<size_t>(index) * table.fields + field) * table.width;
    uint64_t value = 0;
    for (uint32_t i = 0; i < table.width; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

bool isPiffSampleEncryption(const BoxBuffer &buffer, const Mp4Box &box) {
    return box.type == boxType("uuid") && box.size >= box.header + 16 &&
           std::memcmp(buffer.bytes.data() + box.payload(), kPiffSampleEncryption, 16) == 0;
}

bool readSaiz(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    if (!ofScheme(full, scheme)) {
        return full.in.ok();
    }
    aux->defaultSize = full.in.u8();
    aux->sizeCount = full.in.u32();
    aux->sizes = TableView{};
    aux->hasSizes = true;
    return full.in.ok() &&
           (aux->defaultSize != 0 || takeTable(full, aux->sizeCount, 1, 1, &aux->sizes));
}

bool readSaio(const BoxBuffer &buffer, const Mp4Box &box, uint32_t scheme, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    if (!ofScheme(full, scheme)) {
        return full.in.ok();
    }
    const uint32_t count = full.in.u32();
    aux->hasOffsets = true;
    return takeTable(full, count, full.version == 0 ? 4 : 8, 1, &aux->offsets);
}

bool readSenc(const BoxBuffer &buffer, const Mp4Box &box, AuxInfoBoxes *aux) {
    FullBox full = fullBox(buffer, box);
    aux->sencOverride = box.type == boxType("uuid") && (full.flags & 1) != 0;
    if (aux->sencOverride && !readPiffKeyFields(full.in, &aux->sencKey)) {
        return false;
    }
    aux->sencSubsamples = (full.flags & 2) != 0;
    aux->sencCount = full.in.u32();
    aux->senc = true;
    aux->sencEntries = buffer.inputOffset + full.base + full.in.position();
    aux->sencEnd = buffer.inputOffset + box.end();
    return full.in.ok();
}

bool readSeigDescriptions(const BoxBuffer &buffer, const Mp4Box &box, std::vector<KeyInfo> *keys) {
    FullBox full = fullBox(buffer, box);
    ByteCursor &in = full.in;
    if (in.u32() != kSeig) {
        return in.ok();
    }
    const uint32_t defaultLength = full.version == 1 ? in.u32() : 0;
    if (full.version >= 2) {
        in.skip(4);  // default sample description index
    }
    const uint32_t count = in.u32();
    keys->clear();
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const uint32_t length = full.version == 1 && defaultLength == 0 ? in.u32() : defaultLength;
        const size_t start = in.position();
        KeyInfo key;
        if (!readKeyFields(in, &key)) {
            return false;
        }
        const size_t used = in.position() - start;
        if (length != 0) {
            if (length < used) {
                return false;
            }
            in.skip(length - used);
        }
        keys->push_back(key);
    }
    return in.ok();
}

bool readSeigRuns(const BoxBuffer &buffer, const Mp4Box &box, TableView *runs) {
    FullBox full = fullBox(buffer, box);
    if (full.in.u32() != kSeig) {
        return full.in.ok();
    }
    if (full.version == 1) {
        full.in.skip(4);  // grouping type parameter
    }
    const uint32_t count = full.in.u32();
    return takeTable(full, count, 4, 2, runs);
}

}  // namespace prplay
