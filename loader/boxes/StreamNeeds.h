// StreamNeeds: what the box reader still needs of a stream read once, so
// that StreamWindow may let go of what lies before it: what the walk has
// not walked yet, and each sample's auxiliary information that is still to
// be paired with it, unless it lies in the movie box held in memory. The
// sample data itself is the demuxer's to read.
#pragma once

#include <cstdint>

#include "boxes/BoxWalk.h"

namespace prplay {

// The earliest byte of the input that is still to be read.
uint64_t oldestNeeded(const BoxWalk &walk);

}  // namespace prplay
