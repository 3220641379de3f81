// How a track's key fields read: a tenc's, a seig entry's, PIFF's.
#include <gtest/gtest.h>

#include <vector>

#include "boxes/KeyFields.h"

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

TEST(KeyFieldsTest, KeyFieldsRead) {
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

TEST(KeyFieldsTest, PiffKeyFieldsRead) {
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

}  // namespace
}  // namespace prplay
