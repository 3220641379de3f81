// SampleRecord: one sample as the boxes place and describe it, whether the
// movie's sample tables or a fragment's boxes gave it: where it lies, its
// size, its key and where its auxiliary information lies.
#pragma once

#include <cstdint>

#include "boxes/KeyFields.h"

namespace prplay {

struct SampleRecord {
    uint64_t offset = 0;  // in the input
    uint32_t size = 0;
    uint32_t scheme = 0;     // 0: the sample's description is not protected
    KeyInfo key;             // the description's defaults, or its sample group's
    uint64_t auxOffset = 0;  // its auxiliary information in the input
    uint32_t auxSize = 0;    // 0: none
    bool auxHasSubsamples = false;
    bool firstOfFragment = false;  // of its track's in a moof
};

}  // namespace prplay
