#include "boxes/PsshBox.h"

#include <cstring>

#include "boxes/ByteCursor.h"
#include "boxes/Mp4Boxes.h"
#include "playready_system_id.h"

namespace prplay {

bool readPsshBox(const uint8_t *bytes, size_t size, PsshBox *box) {
    Mp4Box header;
    if (!readBox(memoryReader(bytes, size), 0, size, &header) || header.size != size ||
        header.type != boxType("pssh")) {
        return false;
    }
    ByteCursor in(bytes + header.header, size - header.header);
    const uint8_t version = in.u8();
    in.skip(3);  // flags
    in.bytes(box->systemId.data(), box->systemId.size());
    if (!in.ok() || version > 1) {
        return false;
    }
    box->keyIds.clear();
    if (version == 1) {
        const uint32_t count = in.u32();
        if (count > in.left() / 16) {
            return false;
        }
        box->keyIds.resize(count);
        for (Bytes16 &kid : box->keyIds) {
            in.bytes(kid.data(), kid.size());
        }
    }
    const uint32_t dataSize = in.u32();
    if (!in.has(dataSize)) {
        return false;
    }
    const uint8_t *data = bytes + header.header + in.position();
    box->data.assign(data, data + dataSize);
    return true;
}

std::vector<uint8_t> playReadyInitData(const std::vector<PsshBox> &boxes) {
    for (const PsshBox &box : boxes) {
        if (std::memcmp(box.systemId.data(), kPlayReadySystemId, box.systemId.size()) == 0 &&
            !box.data.empty()) {
            return box.data;
        }
    }
    return {};
}

bool firstKeyId(const std::vector<PsshBox> &boxes, Bytes16 *kid) {
    for (const PsshBox &box : boxes) {
        if (!box.keyIds.empty()) {
            *kid = box.keyIds.front();
            return true;
        }
    }
    return false;
}

}  // namespace prplay
