#include "Mp4Edit.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace testdata {

namespace {

bool readBox(const Mp4Bytes &file, size_t offset, size_t end, Mp4Box *box, std::string *type) {
    if (end - offset < 8) {
        return false;
    }
    box->offset = offset;
    box->size = readBig32(file, offset);
    box->header = 8;
    if (box->size == 1) {
        box->size = static_cast<size_t>(uint64_t{readBig32(file, offset + 8)} << 32 |
                                        readBig32(file, offset + 12));
        box->header = 16;
    } else if (box->size == 0) {
        box->size = end - offset;
    }
    type->assign(reinterpret_cast<const char *>(file.data() + offset + 4), 4);
    return box->size >= box->header && box->size <= end - offset;
}

// Visits boxes at `path[depth]` within [offset, end), counting matches of
// the full path down to `*nth`; `chain` gets the boxes on the way.
bool find(const Mp4Bytes &file, size_t offset, size_t end, const std::vector<std::string> &path,
          size_t depth, size_t *nth, std::vector<Mp4Box> *chain) {
    Mp4Box box;
    std::string type;
    for (; offset < end && readBox(file, offset, end, &box, &type); offset += box.size) {
        if (type != path[depth]) {
            continue;
        }
        chain->push_back(box);
        if (depth + 1 == path.size()) {
            if ((*nth)-- == 0) {
                return true;
            }
            chain->pop_back();
            continue;
        }
        if (find(file, box.payload() + childrenStart(type), box.end(), path, depth + 1, nth,
                 chain)) {
            return true;
        }
        chain->pop_back();
    }
    return false;
}

// Lists the boxes in [offset, end) and, in turn, those inside each that
// holds boxes.
void walk(const Mp4Bytes &file, size_t offset, size_t end,
          const std::function<bool(const std::string &)> &holdsBoxes, std::vector<TypedBox> *out) {
    Mp4Box box;
    std::string type;
    for (; offset < end && readBox(file, offset, end, &box, &type); offset += box.size) {
        out->push_back({box, type});
        if (holdsBoxes(type)) {
            walk(file, box.payload() + childrenStart(type), box.end(), holdsBoxes, out);
        }
    }
}

// The boxes directly inside `parent`, with their types.
std::vector<std::pair<std::string, Mp4Box>> children(const Mp4Bytes &file, const Mp4Box &parent) {
    std::vector<std::pair<std::string, Mp4Box>> found;
    Mp4Box box;
    std::string type;
    for (size_t offset = parent.payload();
         offset < parent.end() && readBox(file, offset, parent.end(), &box, &type);
         offset += box.size) {
        found.emplace_back(type, box);
    }
    return found;
}

// The offsets of one traf, whose base is `base`.
void trafOffsets(const Mp4Bytes &file, const Mp4Box &traf, uint64_t base, bool baseIsMoof,
                 std::vector<DataOffset> *out) {
    for (const auto &[type, box] : children(file, traf)) {
        if ((type != "trun" && type != "saio") || box.size < box.header + 12) {
            continue;
        }
        const uint32_t versionFlags = readBig32(file, box.payload());
        if (type == "trun" && (versionFlags & 1) != 0) {
            const size_t field = box.payload() + 8;
            out->push_back({field, 4, true, traf, base, baseIsMoof,
                            static_cast<int32_t>(readBig32(file, field))});
        } else if (type == "saio") {
            size_t field = box.payload() + ((versionFlags & 1) != 0 ? 12 : 4);
            if (field + 4 > box.end()) continue;
            const uint32_t count = readBig32(file, field);
            const size_t width = (versionFlags >> 24) == 0 ? 4 : 8;
            field += 4;
            for (uint32_t i = 0; i < count && field + width <= box.end(); ++i, field += width) {
                const uint64_t value = width == 4 ? readBig32(file, field) : readBig64(file, field);
                out->push_back(
                    {field, width, false, traf, base, baseIsMoof, static_cast<int64_t>(value)});
            }
        }
    }
}

bool fits(const DataOffset &offset, int64_t value) {
    if (offset.width == 8) return value >= 0;
    return offset.isSigned ? value >= INT32_MIN && value <= INT32_MAX
                           : value >= 0 && value <= int64_t{UINT32_MAX};
}

}  // namespace

size_t childrenStart(const std::string &type) {
    if (type == "stsd") return 8;  // version, flags and entry count
    if (type == "encv" || type == "avc1" || type == "hvc1" || type == "hev1") return 78;
    if (type == "enca" || type == "mp4a") return 28;
    return 0;
}

std::vector<TypedBox> allBoxes(const Mp4Bytes &file,
                               const std::function<bool(const std::string &)> &holdsBoxes) {
    std::vector<TypedBox> boxes;
    walk(file, 0, file.size(), holdsBoxes, &boxes);
    return boxes;
}

bool findBox(const Mp4Bytes &file, const std::vector<std::string> &path, Mp4Box *out, size_t nth) {
    std::vector<Mp4Box> chain;
    if (!findBoxChain(file, path, &chain, nth)) {
        return false;
    }
    *out = chain.back();
    return true;
}

bool findBoxChain(const Mp4Bytes &file, const std::vector<std::string> &path,
                  std::vector<Mp4Box> *chain, size_t nth) {
    chain->clear();
    return !path.empty() && find(file, 0, file.size(), path, 0, &nth, chain);
}

bool dataOffsets(const Mp4Bytes &file, std::vector<DataOffset> *out) {
    out->clear();
    Mp4Box moof;
    for (size_t nth = 0; findBox(file, {"moof"}, &moof, nth); ++nth) {
        bool first = true;
        for (const auto &[type, traf] : children(file, moof)) {
            if (type != "traf") {
                continue;
            }
            const auto inside = children(file, traf);
            if (inside.empty() || inside.front().first != "tfhd") {
                return false;
            }
            const size_t tfhd = inside.front().second.payload();
            const uint32_t flags = readBig32(file, tfhd) & 0xffffff;
            if ((flags & 0x000001) != 0) {
                trafOffsets(file, traf, readBig64(file, tfhd + 8), false, out);
            } else if ((flags & 0x020000) != 0 || first) {
                trafOffsets(file, traf, moof.offset, true, out);
            } else {
                return false;
            }
            first = false;
        }
    }
    return true;
}

bool setDataOffset(Mp4Bytes &file, const DataOffset &offset, int64_t value) {
    if (!fits(offset, value)) {
        return false;
    }
    if (offset.width == 8) {
        writeBig64(file, offset.field, static_cast<uint64_t>(value));
    } else {
        writeBig32(file, offset.field, static_cast<uint32_t>(value));
    }
    return true;
}

bool insertIntoBox(Mp4Bytes &file, const std::vector<std::string> &path, size_t nth, size_t at,
                   const Mp4Bytes &bytes) {
    std::vector<Mp4Box> chain;
    std::vector<DataOffset> offsets;
    if (!findBoxChain(file, path, &chain, nth) || at < chain.back().payload() ||
        at > chain.back().end() || !dataOffsets(file, &offsets)) {
        return false;
    }
    const size_t grown = bytes.size();
    // Where each offset's field ends up, and what it must then say; all
    // checked before the file changes.
    std::vector<std::pair<DataOffset, int64_t>> moved;
    for (DataOffset offset : offsets) {
        const uint64_t target = offset.target() + (offset.target() >= at ? grown : 0);
        const uint64_t base = offset.base + (offset.baseIsMoof && offset.base >= at ? grown : 0);
        if (offset.field >= at) offset.field += grown;
        const auto value = static_cast<int64_t>(target - base);
        if (!fits(offset, value)) return false;
        moved.emplace_back(offset, value);
    }
    for (const Mp4Box &box : chain) {
        if (box.header == 8 && box.size + grown > UINT32_MAX) return false;
    }
    for (const Mp4Box &box : chain) {
        if (readBig32(file, box.offset) == 0) {
            continue;  // runs to the end of the file: stays so
        }
        if (box.header == 16) {
            writeBig64(file, box.offset + 8, box.size + grown);
        } else {
            writeBig32(file, box.offset, static_cast<uint32_t>(box.size + grown));
        }
    }
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    for (const auto &[offset, value] : moved) {
        setDataOffset(file, offset, value);
    }
    return true;
}

std::vector<SencEntry> sencEntries(const Mp4Bytes &file, const Mp4Box &senc, size_t ivSize) {
    std::vector<SencEntry> entries;
    const uint32_t flags = readBig32(file, senc.payload()) & 0xffffff;
    if ((flags & 2) == 0) {
        return entries;
    }
    const uint32_t samples = readBig32(file, senc.payload() + 4);
    size_t offset = senc.payload() + 8;
    for (uint32_t i = 0; i < samples && offset + ivSize + 2 <= senc.end(); ++i) {
        offset += ivSize;
        const uint16_t count = readBig16(file, offset);
        entries.push_back({offset, count, offset + 2});
        offset += 2 + size_t{count} * 6;
    }
    return entries;
}

uint32_t readBig32(const Mp4Bytes &file, size_t offset) {
    return uint32_t{file.at(offset)} << 24 | uint32_t{file.at(offset + 1)} << 16 |
           uint32_t{file.at(offset + 2)} << 8 | file.at(offset + 3);
}

uint16_t readBig16(const Mp4Bytes &file, size_t offset) {
    return static_cast<uint16_t>(file.at(offset) << 8 | file.at(offset + 1));
}

uint64_t readBig64(const Mp4Bytes &file, size_t offset) {
    return uint64_t{readBig32(file, offset)} << 32 | readBig32(file, offset + 4);
}

void writeBig64(Mp4Bytes &file, size_t offset, uint64_t value) {
    writeBig32(file, offset, static_cast<uint32_t>(value >> 32));
    writeBig32(file, offset + 4, static_cast<uint32_t>(value));
}

void writeBig32(Mp4Bytes &file, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file.at(offset + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

void writeBig16(Mp4Bytes &file, size_t offset, uint16_t value) {
    file.at(offset) = static_cast<uint8_t>(value >> 8);
    file.at(offset + 1) = static_cast<uint8_t>(value);
}

}  // namespace testdata
