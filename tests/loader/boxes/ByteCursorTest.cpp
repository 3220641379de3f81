// A cursor reads up to the last byte of its payload and not one past it;
// once a read does not fit, it stays failed and reads zeros.
#include <gtest/gtest.h>

#include <functional>

#include "boxes/ByteCursor.h"

namespace prplay {
namespace {

const uint8_t kPayload[6] = {1, 2, 3, 4, 5, 6};

struct ReadCase {
    const char *name;
    std::function<uint64_t(ByteCursor &)> read;  // its reads, the last one's value
    bool ok;
    uint64_t last;
};

TEST(ByteCursorTest, ReadsEndAtThePayloadsLastByte) {
    const ReadCase cases[] = {
        {"to the last byte",
         [](ByteCursor &in) {
             in.u16();
             return in.u32();
         },
         true, 0x03040506},
        {"one byte past it",
         [](ByteCursor &in) {
             in.u24();
             return in.u32();
         },
         false, 0},
        {"a 64-bit field past it", [](ByteCursor &in) { return in.u64(); }, false, 0},
        {"a skip to the end, then a byte",
         [](ByteCursor &in) {
             in.skip(6);
             return in.u8();
         },
         false, 0},
        {"a skip past the end, then nothing",
         [](ByteCursor &in) {
             in.skip(7);
             return 0;
         },
         false, 0},
        {"reads after a failed one give zeros",
         [](ByteCursor &in) {
             in.skip(7);
             return in.u8();
         },
         false, 0},
        {"has() for the bytes left",
         [](ByteCursor &in) {
             in.u8();
             return in.has(5);
         },
         true, 1},
        {"has() for one more",
         [](ByteCursor &in) {
             in.u8();
             return in.has(6);
         },
         false, 0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        ByteCursor in(kPayload, sizeof kPayload);
        EXPECT_EQ(c.read(in), c.last);
        EXPECT_EQ(in.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(in.left(), 0u);
        }
    }
}

TEST(ByteCursorTest, BytesPastTheEndAreZeroedAndNotCopied) {
    ByteCursor in(kPayload, sizeof kPayload);
    in.skip(2);
    uint8_t out[5] = {9, 9, 9, 9, 9};
    in.bytes(out, 5);
    EXPECT_FALSE(in.ok());
    for (uint8_t byte : out) EXPECT_EQ(byte, 0);
}

}  // namespace
}  // namespace prplay
