// The host stand-in of the framework's error-detail string.
#include <gtest/gtest.h>

#include "AString.h"

namespace {

TEST(AStringTest, HoldsTheTextItIsGiven) {
    android::AString text("no licence");
    EXPECT_STREQ(text.c_str(), "no licence");
    // The size counts characters without the terminator: "no licence" has ten.
    EXPECT_EQ(text.size(), 10u);
    EXPECT_FALSE(text.empty());
    text.setTo("bad key");
    EXPECT_STREQ(text.c_str(), "bad key");
    EXPECT_EQ(text.size(), 7u);
}

TEST(AStringTest, NullTextReadsAsEmpty) {
    EXPECT_TRUE(android::AString().empty());
    android::AString text(nullptr);
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(text.c_str(), "");
    // Text is set first, so that the null below has something to clear; on an empty string the
    // size check would prove nothing.
    text.setTo("x");
    text.setTo(nullptr);
    EXPECT_EQ(text.size(), 0u);
}

}  // namespace
