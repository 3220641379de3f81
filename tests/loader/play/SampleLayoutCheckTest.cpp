// What the framework checks of a sample before the plugin sees it: the
// subsample sizes add up to the sample exactly, without wrapping 32 bits,
// and the IV is 8 or 16 bytes.
#include <gtest/gtest.h>

#include "play/SampleLayoutCheck.h"

namespace prplay {
namespace {

struct LayoutCase {
    const char *name;
    bool encrypted;
    uint32_t ivSize;
    std::vector<android::CryptoPlugin::SubSample> subSamples;
    uint32_t sampleSize;
    bool fits;
};

TEST(SampleLayoutCheckTest, SubsamplesAddUpToTheSampleExactly) {
    const LayoutCase cases[] = {
        {"clear sample", false, 0, {}, 100, true},
        {"whole sample, 8-byte IV", true, 8, {}, 100, true},
        {"whole sample, 16-byte IV", true, 16, {}, 100, true},
        {"12-byte IV", true, 12, {}, 100, false},
        {"no IV", true, 0, {}, 100, false},
        {"exact", true, 8, {{10, 40}, {5, 45}}, 100, true},
        {"one byte short", true, 8, {{10, 40}, {5, 44}}, 100, false},
        {"one byte over", true, 8, {{10, 40}, {5, 46}}, 100, false},
        {"wraps 32 bits to the sample size",
         true,
         8,
         {{50, 0x80000000u}, {50, 0x80000000u}},
         100,
         false},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        SampleEncryption encryption;
        encryption.encrypted = c.encrypted;
        encryption.ivSize = c.ivSize;
        encryption.subSamples = c.subSamples;
        std::string problem;
        EXPECT_EQ(checkSampleLayout(encryption, c.sampleSize, &problem), c.fits) << problem;
        EXPECT_EQ(problem.empty(), c.fits);
    }
}

}  // namespace
}  // namespace prplay
