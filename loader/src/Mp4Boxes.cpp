#include "Mp4Boxes.h"

#include <cstring>

namespace prplay {

namespace {

struct BoxHeader {
    char type[4];
    uint64_t size;    // the whole box, header included
    uint32_t header;  // 8, or 16 with a 64-bit size
};

uint64_t bigEndian(const uint8_t *bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The box at `offset` that ends at or before `end`; false for one that
// does not fit.
bool readBox(const ReadAt &read, uint64_t offset, uint64_t end, BoxHeader *box) {
    uint8_t bytes[16];
    if (end - offset < 8 || !read(offset, bytes, 8)) {
        return false;
    }
    std::memcpy(box->type, bytes + 4, 4);
    box->size = bigEndian(bytes, 4);
    box->header = 8;
    if (box->size == 1) {
        if (end - offset < 16 || !read(offset + 8, bytes + 8, 8)) {
            return false;
        }
        box->size = bigEndian(bytes + 8, 8);
        box->header = 16;
    } else if (box->size == 0) {
        box->size = end - offset;  // runs to the end of the file
    }
    return box->size >= box->header && box->size <= end - offset;
}

bool isType(const BoxHeader &box, const char *type) { return std::memcmp(box.type, type, 4) == 0; }

bool holdsChild(const ReadAt &read, uint64_t offset, uint64_t end, const char *type) {
    BoxHeader box;
    for (; offset < end && readBox(read, offset, end, &box); offset += box.size) {
        if (isType(box, type)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool hasMovieFragments(const ReadAt &read, uint64_t fileSize) {
    BoxHeader box;
    for (uint64_t offset = 0; offset < fileSize && readBox(read, offset, fileSize, &box);
         offset += box.size) {
        if (isType(box, "moof")) {
            return true;
        }
        if (isType(box, "moov")) {
            return holdsChild(read, offset + box.header, offset + box.size, "mvex");
        }
    }
    return false;
}

}  // namespace prplay
