// An independent CENC ('cenc' scheme) AES-128-CTR reference, for expected
// bytes: one keystream from the 16-byte IV runs through the encrypted
// parts of all subsamples; clear parts pass unchanged. Symmetric, so it
// both encrypts and decrypts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CryptoAPI.h"

namespace testdata {

using Key = std::array<uint8_t, 16>;

std::vector<uint8_t> cencTransform(const Key &key, const uint8_t iv[16],
                                   const std::vector<android::CryptoPlugin::SubSample> &layout,
                                   const std::vector<uint8_t> &in);

// Deterministic filler bytes for samples.
std::vector<uint8_t> patternBytes(size_t size, uint8_t seed);

}  // namespace testdata
