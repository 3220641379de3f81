#include "boxes/SampleCounts.h"

namespace prplay {

uint32_t readRunCount(ByteCursor &in) { return in.u32(); }

uint32_t readSencCount(ByteCursor &in) { return in.u32(); }

SampleSizeFields readSampleSizeFields(ByteCursor &in, bool compact) {
    SampleSizeFields fields;
    if (compact) {
        fields.fieldBits = in.u32() & 0xff;  // after 24 reserved bits
    } else {
        fields.constantSize = in.u32();
    }
    fields.count = in.u32();
    return fields;
}

bool readAuxInfoType(ByteCursor &in, uint32_t flags, uint32_t *type) {
    if ((flags & 1) == 0) {
        return false;
    }
    *type = in.u32();
    in.skip(4);  // its parameter
    return true;
}

AuxSizeFields readAuxSizeFields(ByteCursor &in) {
    AuxSizeFields fields;
    fields.defaultSize = in.u8();
    fields.count = in.u32();
    return fields;
}

}  // namespace prplay
