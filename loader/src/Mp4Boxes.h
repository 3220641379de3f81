// hasMovieFragments: whether an MP4 is fragmented (its samples come in
// movie fragments after the movie box), from its top-level boxes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace prplay {

// Reads `size` bytes at `offset` into `out`; false when they are not all
// there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t *out, size_t size)>;

// True when the file of `fileSize` bytes has a 'moof' box or a 'moov' box
// that holds 'mvex'. Damaged box sizes end the walk: what was seen by then
// decides.
bool hasMovieFragments(const ReadAt &read, uint64_t fileSize);

}  // namespace prplay
