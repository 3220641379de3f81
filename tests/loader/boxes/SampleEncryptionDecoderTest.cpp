// How a sample's auxiliary information becomes its IV and subsamples, and
// how long a senc entry is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxes/SampleEncryptionDecoder.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

// A senc entry: an 8-byte IV of 0xa0.., then, with subsamples, their list.
Bytes entry(const std::vector<std::pair<uint16_t, uint32_t>> &subsamples, bool listed) {
    Bytes bytes = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};
    if (!listed) return bytes;
    bytes.push_back(static_cast<uint8_t>(subsamples.size() >> 8));
    bytes.push_back(static_cast<uint8_t>(subsamples.size()));
    for (const auto &[clear, encrypted] : subsamples) {
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(clear >> 8), static_cast<uint8_t>(clear),
                      static_cast<uint8_t>(encrypted >> 24), static_cast<uint8_t>(encrypted >> 16),
                      static_cast<uint8_t>(encrypted >> 8), static_cast<uint8_t>(encrypted)});
    }
    return bytes;
}

TEST(SampleEncryptionDecoderTest, EntriesSizeAndDecodeToTheirIvAndSubsamples) {
    const Bytes two = entry({{5, 100}, {0x1234, 0x01020304}}, true);
    uint32_t size = 0;
    ASSERT_TRUE(sencEntrySize(ByteCursor(two.data(), two.size()), 8, true, &size));
    EXPECT_EQ(size, two.size());
    EXPECT_FALSE(sencEntrySize(ByteCursor(two.data(), two.size() - 1), 8, true, &size));
    ASSERT_TRUE(sencEntrySize(ByteCursor(two.data(), two.size()), 8, false, &size));
    EXPECT_EQ(size, 8u);

    SampleRecord record;
    record.scheme = kSchemeCenc;
    record.key.isProtected = true;
    record.key.ivSize = 8;
    record.auxSize = static_cast<uint32_t>(two.size());
    record.auxHasSubsamples = true;
    SampleEncryption out;
    std::string problem;
    ASSERT_TRUE(decodeSample(record, two.data(), &out, &problem)) << problem;
    EXPECT_TRUE(out.encrypted);
    EXPECT_EQ(out.ivSize, 8u);
    EXPECT_EQ(out.iv[0], 0xa0);
    EXPECT_EQ(out.iv[7], 0xa7);
    EXPECT_EQ(out.iv[8], 0);
    ASSERT_EQ(out.subSamples.size(), 2u);
    EXPECT_EQ(out.subSamples[1].mNumBytesOfClearData, 0x1234u);
    EXPECT_EQ(out.subSamples[1].mNumBytesOfEncryptedData, 0x01020304u);

    record.auxSize -= 1;  // the list cut short
    EXPECT_FALSE(decodeSample(record, two.data(), &out, &problem));
    EXPECT_NE(problem.find("too short for its 2 subsamples"), std::string::npos) << problem;
}

}  // namespace
}  // namespace prplay
