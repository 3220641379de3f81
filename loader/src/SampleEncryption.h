// SampleEncryption: how one sample is encrypted, as the plugin's decrypt
// call takes it.
#pragma once

#include <cstdint>
#include <vector>

#include "ContentKeys.h"
#include "CryptoAPI.h"

namespace prplay {

// How one packet is encrypted. `encrypted` false: a clear packet.
struct SampleEncryption {
    bool encrypted = false;
    uint32_t scheme = 0;  // fourcc, big-endian ('cenc', 'cbcs', ...)
    Bytes16 kid{};
    uint8_t iv[16] = {};
    uint32_t ivSize = 0;
    std::vector<android::CryptoPlugin::SubSample> subSamples;  // empty: whole sample
};

}  // namespace prplay
