#include "boxes/SampleEncryptionDecoder.h"

#include <cstring>

namespace prplay {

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
