// How a track's key fields read (a tenc's, a seig entry's, PIFF's), and how
// a sample's auxiliary information becomes its IV and subsamples.
#include <gtest/gtest.h>

#include <vector>

#include "boxes/SampleKeys.h"
#include "boxes/SampleEncryption.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kKid = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                    0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};

// A tenc's fields after its version and flags.
Bytes keyFields(uint8_t isProtected, uint8_t ivSize, const Bytes &constantIv = {}) {
    Bytes fields = {0, 0, isProtected, ivSize};
    fields.insert(fields.end(), kKid.begin(), kKid.end());
    if (!constantIv.empty()) {
        fields.push_back(static_cast<uint8_t>(constantIv.size()));
        fields.insert(fields.end(), constantIv.begin(), constantIv.end());
    }
    return fields;
}

Bytes cutShort(Bytes bytes) {
    bytes.pop_back();
    return bytes;
}

TEST(SampleKeysTest, KeyFieldsRead) {
    struct Case {
        const char *name;
        Bytes fields;
        bool ok;
        bool isProtected;
        uint8_t ivSize;
        uint8_t constantIvSize;
    };
    const Case cases[] = {
        {"8-byte IVs", keyFields(1, 8), true, true, 8, 0},
        {"16-byte IVs", keyFields(1, 16), true, true, 16, 0},
        {"not protected", keyFields(0, 0), true, false, 0, 0},
        {"a constant IV of 16 bytes", keyFields(1, 0, Bytes(16, 7)), true, true, 0, 16},
        {"a constant IV of 8 bytes", keyFields(1, 0, Bytes(8, 7)), true, true, 0, 8},
        {"a constant IV of 4 bytes", keyFields(1, 0, Bytes(4, 7)), false, true, 0, 4},
        {"an IV size of 12", keyFields(1, 12), false, true, 12, 0},
        {"cut inside the key ID", cutShort(keyFields(1, 8)), false, true, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ByteCursor in(c.fields.data(), c.fields.size());
        KeyInfo key;
        EXPECT_EQ(readKeyFields(in, &key), c.ok);
        EXPECT_EQ(key.isProtected, c.isProtected);
        EXPECT_EQ(key.ivSize, c.ivSize);
        EXPECT_EQ(key.constantIvSize, c.constantIvSize);
        if (c.ok) {
            EXPECT_TRUE(std::equal(kKid.begin(), kKid.end(), key.kid.begin()));
        }
    }
}

TEST(SampleKeysTest, PiffKeyFieldsRead) {
    Bytes fields = {0, 0, 1, 8};
    fields.insert(fields.end(), kKid.begin(), kKid.end());
    ByteCursor in(fields.data(), fields.size());
    KeyInfo key;
    ASSERT_TRUE(readPiffKeyFields(in, &key));
    EXPECT_TRUE(key.isProtected);
    EXPECT_EQ(key.ivSize, 8);
    EXPECT_TRUE(std::equal(kKid.begin(), kKid.end(), key.kid.begin()));
    fields[3] = 12;
    ByteCursor twelve(fields.data(), fields.size());
    EXPECT_FALSE(readPiffKeyFields(twelve, &key));
}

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

TEST(SampleKeysTest, EntriesSizeAndDecodeToTheirIvAndSubsamples) {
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
