// Sample layouts as the framework describes them, and samples of known
// plain bytes encrypted with the benchmark key by the independent CENC
// reference (set-up only, never timed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CryptoAPI.h"

namespace benchsupport {

using Bytes = std::vector<uint8_t>;
using Layout = std::vector<android::CryptoPlugin::SubSample>;

Layout clearLayout(uint32_t size);        // {size, 0}
Layout wholeSampleLayout(uint32_t size);  // {0, size}
Layout videoLayout(uint32_t size);        // {5, size - 5}: a slice header, then payload
// `count` subsamples of {16, size / count - 16}, the last one also taking
// what the division leaves; size at least 16 x count.
Layout manySubsampleLayout(uint32_t size, uint32_t count);

size_t layoutSize(const Layout &layout);

struct Sample {
    Layout layout;
    Bytes plain;
    Bytes encrypted;
};

Sample makeSample(const Layout &layout);

}  // namespace benchsupport
