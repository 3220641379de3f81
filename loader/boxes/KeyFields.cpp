#include "boxes/KeyFields.h"

namespace prplay {

namespace {

bool validIvSize(uint8_t size) { return size == 0 || size == 8 || size == 16; }

}  // namespace

bool readKeyFields(ByteCursor &in, KeyInfo *out) {
    in.skip(2);  // reserved, and the pattern of the schemes that use one
    out->isProtected = in.u8() != 0;
    out->ivSize = in.u8();
    in.bytes(out->kid.data(), 16);
    out->constantIvSize = 0;
    if (out->isProtected && out->ivSize == 0) {
        out->constantIvSize = in.u8();
        if (out->constantIvSize != 8 && out->constantIvSize != 16) {
            return false;
        }
        in.bytes(out->constantIv, out->constantIvSize);
    }
    return in.ok() && validIvSize(out->ivSize);
}

bool readPiffKeyFields(ByteCursor &in, KeyInfo *out) {
    out->isProtected = in.u24() != 0;  // 0: not encrypted, else AES-CTR or AES-CBC
    out->ivSize = in.u8();
    in.bytes(out->kid.data(), 16);
    out->constantIvSize = 0;
    return in.ok() && (!out->isProtected || out->ivSize == 8 || out->ivSize == 16);
}

}  // namespace prplay
