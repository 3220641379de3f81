#include "manifest/PsshBox.h"

#include <cstddef>
#include <cstdint>

namespace prplay {

namespace {

uint32_t bigEndian32(const std::vector<unsigned char> &bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

}  // namespace

bool psshData(const std::vector<unsigned char> &box, std::vector<unsigned char> *data) {
    // size, 'pssh', version and flags, system ID
    constexpr size_t kHeader = 4 + 4 + 4 + 16;
    if (box.size() < kHeader + 4 || bigEndian32(box, 0) != box.size() ||
        bigEndian32(box, 4) != 0x70737368u) {
        return false;
    }
    size_t at = kHeader;
    if (box[8] == 1) {
        const uint64_t kids = bigEndian32(box, at);
        if (kids > (box.size() - at - 4) / 16) {
            return false;
        }
        at += 4 + static_cast<size_t>(kids) * 16;
    }
    if (at + 4 > box.size()) {
        return false;
    }
    const uint32_t size = bigEndian32(box, at);
    at += 4;
    if (size > box.size() - at) {
        return false;
    }
    data->assign(box.begin() + static_cast<long>(at), box.begin() + static_cast<long>(at + size));
    return !data->empty();
}

}  // namespace prplay
