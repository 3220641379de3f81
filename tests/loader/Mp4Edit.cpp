#include "Mp4Edit.h"

#include <cstring>

namespace testdata {

namespace {

// Children of a sample entry start after its fixed fields.
size_t sampleEntryFields(const std::string &type) {
    // An encv with an 8-byte header at 1000 has its payload at 1008 and its first child at 1008 +
    // 78 = 1086.
    if (type == "encv" || type == "avc1" || type == "hvc1" || type == "hev1") return 78;
    if (type == "enca" || type == "mp4a") return 28;
    return 0;
}

// `offset` must not be past `end`, as the subtraction is unsigned. A true result means the box
// covers at least its own header and stays within `end`, so loops that step by its size always
// advance and never leave the parent.
bool readBox(const Mp4Bytes &file, size_t offset, size_t end, Mp4Box *box, std::string *type) {
    if (end - offset < 8) {
        return false;
    }
    box->offset = offset;
    box->size = readBig32(file, offset);
    box->header = 8;
    // A 32-bit size of 1 means that the real size is the 64-bit number after the type, which makes
    // the header 16 bytes; 0 means that the box fills the rest of its parent.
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
// the full path down to `*nth`.
bool find(const Mp4Bytes &file, size_t offset, size_t end, const std::vector<std::string> &path,
          size_t depth, size_t *nth, Mp4Box *out) {
    Mp4Box box;
    std::string type;
    for (; offset < end && readBox(file, offset, end, &box, &type); offset += box.size) {
        if (type != path[depth]) {
            continue;
        }
        if (depth + 1 == path.size()) {
            if ((*nth)-- == 0) {
                *out = box;
                return true;
            }
            continue;
        }
        size_t children = box.payload() + sampleEntryFields(type);
        if (type == "stsd") {
            children += 8;  // version, flags and entry count
        }
        if (find(file, children, box.end(), path, depth + 1, nth, out)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool findBox(const Mp4Bytes &file, const std::vector<std::string> &path, Mp4Box *out, size_t nth) {
    return find(file, 0, file.size(), path, 0, &nth, out);
}

std::vector<SencEntry> sencEntries(const Mp4Bytes &file, const Mp4Box &senc, size_t ivSize) {
    std::vector<SencEntry> entries;
    const uint32_t flags = readBig32(file, senc.payload()) & 0xffffff;
    if ((flags & 2) == 0) {
        return entries;
    }
    const uint32_t samples = readBig32(file, senc.payload() + 4);
    size_t offset = senc.payload() + 8;
    // With 8-byte IVs, an entry of 2 subsamples takes 8 + 2 + 2 * 6 = 22 bytes. The bound covers
    // an entry's IV and count, not the list that follows.
    for (uint32_t i = 0; i < samples && offset + ivSize + 2 <= senc.end(); ++i) {
        offset += ivSize;
        const uint16_t count = readBig16(file, offset);
        entries.push_back({offset, count, offset + 2});
        offset += 2 + size_t{count} * 6;
    }
    return entries;
}

// at() throws std::out_of_range for a position past the end, and the other multi-byte helpers here
// check their bytes the same way.
uint32_t readBig32(const Mp4Bytes &file, size_t offset) {
    return uint32_t{file.at(offset)} << 24 | uint32_t{file.at(offset + 1)} << 16 |
           uint32_t{file.at(offset + 2)} << 8 | file.at(offset + 3);
}

uint16_t readBig16(const Mp4Bytes &file, size_t offset) {
    return static_cast<uint16_t>(file.at(offset) << 8 | file.at(offset + 1));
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
