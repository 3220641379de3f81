// MP4 boxes built in memory, byte by byte, for the box reader's tests: each
// case writes the layout it checks instead of editing a packager's file.
#pragma once

#include <cstdint>
#include <vector>

namespace prplay {
namespace boxbuilder {

using Bytes = std::vector<uint8_t>;

inline Bytes be16(uint16_t value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline Bytes be32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline Bytes be64(uint64_t value) {
    Bytes bytes = be32(static_cast<uint32_t>(value >> 32));
    const Bytes low = be32(static_cast<uint32_t>(value));
    bytes.insert(bytes.end(), low.begin(), low.end());
    return bytes;
}

inline Bytes join(const std::vector<Bytes> &parts) {
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes fourcc(const char (&type)[5]) { return Bytes(type, type + 4); }

inline Bytes box(const char (&type)[5], const std::vector<Bytes> &payload) {
    const Bytes body = join(payload);
    return join({be32(static_cast<uint32_t>(body.size() + 8)), fourcc(type), body});
}

// A full box: `version` and `flags` before the payload.
inline Bytes fullBox(const char (&type)[5], uint8_t version, uint32_t flags,
                     const std::vector<Bytes> &payload) {
    return box(type, {be32(static_cast<uint32_t>(version) << 24 | flags), join(payload)});
}

}  // namespace boxbuilder
}  // namespace prplay
