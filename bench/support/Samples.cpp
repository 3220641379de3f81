/*
 * Builds subsample layouts and, from a layout, a sample pairing pattern bytes with their encrypted
 * form.
 */
#include "Samples.h"

#include "BenchKeys.h"
#include "CencReference.h"

namespace benchsupport {

Layout clearLayout(uint32_t size) { return {{size, 0}}; }

Layout wholeSampleLayout(uint32_t size) { return {{0, size}}; }

// A size below 5 would wrap the unsigned subtraction.
Layout videoLayout(uint32_t size) { return {{5, size - 5}}; }

Layout manySubsampleLayout(uint32_t size, uint32_t count) {
    // The count must not be 0. Size 100 in 3 subsamples gives {16, 17} each, and the remainder 1
    // makes the last one {16, 18}.
    Layout layout(count, {16, size / count - 16});
    layout.back().mNumBytesOfEncryptedData += size % count;
    return layout;
}

size_t layoutSize(const Layout &layout) {
    size_t size = 0;
    for (const auto &subSample : layout) {
        size += subSample.mNumBytesOfClearData + subSample.mNumBytesOfEncryptedData;
    }
    return size;
}

Sample makeSample(const Layout &layout) {
    Sample sample;
    sample.layout = layout;
    sample.plain = testdata::patternBytes(layoutSize(layout), 7);
    sample.encrypted = testdata::cencTransform(kKey, kIv, layout, sample.plain);
    return sample;
}

}  // namespace benchsupport
