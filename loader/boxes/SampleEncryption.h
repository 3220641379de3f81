// SampleEncryption: how one sample is encrypted, as the plugin's decrypt
// call takes it, and whether it opens a movie fragment.
#pragma once

#include <cstdint>
#include <vector>

#include "CryptoAPI.h"
#include "boxes/Bytes16.h"
#include "boxes/Mp4Boxes.h"

namespace prplay {

// The one scheme the plugin decrypts: AES-CTR, 'cenc'.
constexpr uint32_t kSchemeCenc = boxType("cenc");

// How one packet is encrypted. `encrypted` false: a clear packet.
struct SampleEncryption {
    bool encrypted = false;
    uint32_t scheme = 0;  // fourcc, big-endian ('cenc', 'cbcs', ...)
    Bytes16 kid{};
    uint8_t iv[16] = {};
    uint32_t ivSize = 0;
    std::vector<android::CryptoPlugin::SubSample> subSamples;  // empty: whole sample
    // The first sample of its track in a movie fragment, where the decode
    // probe looks again: a segment may come from another package.
    bool firstOfFragment = false;
};

}  // namespace prplay
