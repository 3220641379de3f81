// ContainerBoxes: the boxes that hold only boxes, on the way from the file
// to the sample tables and the fragments' boxes.
#pragma once

#include <cstdint>

namespace prplay {

// True for the movie box and the boxes down to its sample tables, the
// movie extends box, and the fragment and its track fragments (`type` as
// boxType gives it).
bool isContainerBox(uint32_t type);

}  // namespace prplay
