// SampleCounts: the fields of each box that declares a sample count (trun,
// senc, stsz and stz2, saiz) up to and with the count, read from a cursor
// just after the box's version and flags: by the box's own reader, and by
// sampleCountsFit for every such box of a file.
#pragma once

#include <cstdint>

#include "boxes/ByteCursor.h"

namespace prplay {

// trun: the count comes first.
uint32_t readRunCount(ByteCursor &in);

// senc: the count comes first (in PIFF's box, after its key fields).
uint32_t readSencCount(ByteCursor &in);

// stsz, or its compact form stz2 (`compact`).
struct SampleSizeFields {
    uint32_t constantSize = 0;  // stsz: the size of every sample; 0 when each has its own
    uint32_t fieldBits = 0;     // stz2: the width of each entry
    uint32_t count = 0;
};
SampleSizeFields readSampleSizeFields(ByteCursor &in, bool compact);

// saiz and saio: the type of auxiliary information the box names, when
// its flags say it names one (its parameter is skipped). False when it
// names none.
bool readAuxInfoType(ByteCursor &in, uint32_t flags, uint32_t *type);

// saiz, after its type: the size of every sample's information (0 when
// each has its own), then the count.
struct AuxSizeFields {
    uint8_t defaultSize = 0;
    uint32_t count = 0;
};
AuxSizeFields readAuxSizeFields(ByteCursor &in);

}  // namespace prplay
