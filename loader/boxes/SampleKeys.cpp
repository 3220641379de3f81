#include "boxes/SampleKeys.h"

#include <cstring>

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

bool sencEntrySize(ByteCursor in, uint8_t ivSize, bool subsamples, uint32_t *size) {
    in.skip(ivSize);
    const uint32_t count = subsamples ? in.u16() : 0;
    *size = ivSize + (subsamples ? 2 + 6 * count : 0);
    return in.ok() && in.has(6 * static_cast<size_t>(count));
}

bool decodeSample(const SampleRecord &record, const uint8_t *aux, SampleEncryption *out,
                  std::string *problem) {
    out->subSamples.clear();
    out->encrypted = record.scheme != 0 && record.key.isProtected;
    if (!out->encrypted) {
        return true;
    }
    const KeyInfo &key = record.key;
    out->scheme = record.scheme;
    out->kid = key.kid;
    std::memset(out->iv, 0, sizeof out->iv);
    ByteCursor in(aux, record.auxSize);
    if (key.ivSize == 0) {
        std::memcpy(out->iv, key.constantIv, key.constantIvSize);
        out->ivSize = key.constantIvSize;
    } else {
        if (record.auxSize < key.ivSize) {
            *problem = "its encryption information holds " + std::to_string(record.auxSize) +
                       " bytes, less than its " + std::to_string(key.ivSize) + "-byte IV";
            return false;
        }
        in.bytes(out->iv, key.ivSize);
        out->ivSize = key.ivSize;
    }
    if (!record.auxHasSubsamples || in.left() == 0) {
        return true;  // the whole sample is encrypted
    }
    const uint32_t count = in.u16();
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const uint16_t clear = in.u16();
        const uint32_t encrypted = in.u32();
        out->subSamples.push_back({clear, encrypted});
    }
    if (!in.ok()) {
        *problem = "its encryption information of " + std::to_string(record.auxSize) +
                   " bytes is too short for its " + std::to_string(count) + " subsamples";
        return false;
    }
    return true;
}

}  // namespace prplay
