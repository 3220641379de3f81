// MP4 boxes built byte by byte, for the box reader's tests: the layouts
// under test are written out here rather than taken from a packager.
#pragma once

#include <cstdint>
#include <vector>

namespace prplay {

using Bytes = std::vector<uint8_t>;

inline Bytes be32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline Bytes join(const std::vector<Bytes> &parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes box(const char (&type)[5], const std::vector<Bytes> &payload) {
    const Bytes body = join(payload);
    return join({be32(static_cast<uint32_t>(body.size() + 8)), Bytes(type, type + 4), body});
}

// A full box: version 0 and `flags`.
inline Bytes fullBox(const char (&type)[5], uint32_t flags, const std::vector<Bytes> &payload) {
    return box(type, {be32(flags), join(payload)});
}

}  // namespace prplay
