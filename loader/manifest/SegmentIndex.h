// SegmentIndex: how many media segments the segment index ('sidx') of a
// single-file representation (DASH SegmentBase) names: its media
// references, and those of the indexes it refers to in turn.
#pragma once

#include <cstdint>

#include "boxes/Mp4Boxes.h"

namespace prplay {

// countIndexedSegments sets *count for the `size` bytes that `read`
// reads: 0 when no sidx comes before the first movie fragment. False when
// an index does not hold together.
bool countIndexedSegments(const ReadAt &read, uint64_t size, uint64_t *count);

}  // namespace prplay
