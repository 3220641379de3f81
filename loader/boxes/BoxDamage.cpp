#include "boxes/BoxDamage.h"

#include <algorithm>
#include <iterator>

#include "boxes/ByteCursor.h"

namespace prplay {

namespace {

bool printable(uint32_t type) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<uint8_t>(type >> shift);
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

// Where a stream, which declares no size, ends: within the box header at
// `offset` when it ends there, else past it.
uint64_t streamEnd(const ReadAt &read, uint64_t offset) {
    uint8_t byte = 0;
    uint64_t end = offset;
    while (end < offset + 16 && read(end, &byte, 1)) {
        ++end;
    }
    return end < offset + 16 ? end : UINT64_MAX;
}

const char *containerName(InputLayout layout) {
    return layout == InputLayout::kSegments ? "segment"
           : layout == InputLayout::kStream ? "stream"
                                            : "file";
}

// ", after the TYPE box at byte N: is that box cut short?" when the box
// walked last ends at `offset`, in the same piece.
std::string afterPrevious(const DamagePlace &place, uint64_t offset) {
    const Mp4Box *previous = place.previous;
    if (previous == nullptr || previous->end() != offset || previous->offset < place.piece.start) {
        return "";
    }
    return ", after the " + boxTypeName(previous->type) + " box at byte " +
           std::to_string(previous->offset - place.piece.start) + ": is that box cut short?";
}

}  // namespace

bool standsAtTop(uint32_t type) {
    static const uint32_t kTopLevel[] = {
        boxType("ftyp"), boxType("styp"), boxType("moov"), boxType("moof"), boxType("mdat"),
        boxType("mfra"), boxType("free"), boxType("skip"), boxType("sidx"), boxType("ssix"),
        boxType("prft"), boxType("emsg"), boxType("uuid"), boxType("meta"), boxType("pdin"),
        boxType("wide"), boxType("udta")};
    return std::find(std::begin(kTopLevel), std::end(kTopLevel), type) != std::end(kTopLevel);
}

std::string damageAt(const ReadAt &read, const DamagePlace &place, uint64_t offset) {
    const InputPiece &piece = place.piece;
    const uint64_t end =
        place.layout == InputLayout::kStream ? streamEnd(read, offset) : piece.start + piece.size;
    const uint64_t left = end - offset;
    const std::string at = std::to_string(offset - piece.start);
    const char *container = containerName(place.layout);
    uint8_t head[8] = {};
    const bool readable = left >= 8 && read(offset, head, 8);
    ByteCursor fields(head, sizeof head);
    const uint64_t declared = fields.u32();
    const uint32_t type = fields.u32();
    if (readable && declared > left && (place.fragmented ? standsAtTop(type) : printable(type))) {
        return piece.name + ": the " + boxTypeName(type) + " box at byte " + at + " declares " +
               std::to_string(declared) + " bytes, but the " + container + " ends " +
               std::to_string(left) + " bytes into it";
    }
    if (!readable) {
        return piece.name + ": the " + container + " ends " + std::to_string(left) +
               " bytes into a box header at byte " + at + afterPrevious(place, offset);
    }
    return piece.name + ": damaged box at byte " + at + " (type '" + boxTypeName(type) + "', " +
           std::to_string(declared) + " bytes)" + afterPrevious(place, offset);
}

}  // namespace prplay
