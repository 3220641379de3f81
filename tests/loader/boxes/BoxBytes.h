// MP4 boxes built byte by byte, for the box reader's tests: the layouts
// under test are written out here rather than taken from a packager.
#pragma once

#include <cstdint>
#include <vector>

namespace prplay {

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

// The four characters of a box type.
inline Bytes fourcc(const char *type) { return Bytes(type, type + 4); }

inline Bytes box(const char *type, const std::vector<Bytes> &payload) {
    const Bytes body = join(payload);
    return join({be32(static_cast<uint32_t>(body.size() + 8)), fourcc(type), body});
}

// A full box: version 0 and `flags`.
inline Bytes fullBox(const char *type, uint32_t flags, const std::vector<Bytes> &payload) {
    return box(type, {be32(flags), join(payload)});
}

// A full box of another version.
inline Bytes fullBox(const char *type, uint8_t version, uint32_t flags,
                     const std::vector<Bytes> &payload) {
    return box(type, {be32(static_cast<uint32_t>(version) << 24 | flags), join(payload)});
}

// `inner` boxed in each of `path`, the outermost first.
inline Bytes nested(const std::vector<const char *> &path, const Bytes &inner) {
    Bytes out = inner;
    for (auto type = path.rbegin(); type != path.rend(); ++type) {
        out = box(*type, {out});
    }
    return out;
}

}  // namespace prplay
