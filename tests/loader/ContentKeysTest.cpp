#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentKeys.h"

namespace prplay {
namespace {

TEST(ContentKeysTest, ParsesThePackagersForm) {
    struct Case {
        const char *text;
        bool ok;
    };
    // The key ID may be in upper case and have UUID dashes, and a colon or a space may separate
    // the halves. Dashes in the key, a non-hex digit, or a half with other than 32 digits are
    // refused.
    const Case cases[] = {
        {"a7e61c373e219033c21091fa607bf3b8:76a6c65c5ea762046bd749a2e632ccbb", true},
        {"A7E61C37-3E21-9033-C210-91FA607BF3B8:76A6C65C5EA762046BD749A2E632CCBB", true},
        {"a7e61c373e219033c21091fa607bf3b8 76a6c65c5ea762046bd749a2e632ccbb", true},
        {"a7e61c373e219033c21091fa607bf3b8", false},
        {"a7e61c373e219033c21091fa607bf3:76a6c65c5ea762046bd749a2e632ccbb", false},
        {"a7e61c373e219033c21091fa607bf3b8:76a6c65c5ea762046bd749a2e632ccbg", false},
        {"a7e61c373e219033c21091fa607bf3b8:76a6-c65c5ea762046bd749a2e632ccbb", false},
        // One digit too many, in either half.
        {"a7e61c373e219033c21091fa607bf3b80:76a6c65c5ea762046bd749a2e632ccbb", false},
        {"a7e61c373e219033c21091fa607bf3b8:76a6c65c5ea762046bd749a2e632ccbb0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ContentKey key;
        std::string error;
        ASSERT_EQ(parseContentKey(c.text, &key, &error), c.ok) << error;
        if (c.ok) {
            // Every accepted spelling must yield the same bytes, so one expected value serves all.
            EXPECT_EQ(hex16(key.kid), "a7e61c373e219033c21091fa607bf3b8");
            EXPECT_EQ(hex16(key.key), "76a6c65c5ea762046bd749a2e632ccbb");
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ContentKeysTest, KeysFileSkipsCommentsAndNamesTheBadLine) {
    std::string text =
        "# licences\n\n00000000000000000000000000000001:000102030405060708090a0b0c0d0e0f\n"
        "  00000000000000000000000000000002:0f0e0d0c0b0a09080706050403020100  \r\n";
    std::vector<ContentKey> keys;
    std::string error;
    ASSERT_TRUE(parseContentKeys(text, "keys.txt", &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(hex16(keys[1].key), "0f0e0d0c0b0a09080706050403020100");

    text += "nonsense\n";
    EXPECT_FALSE(parseContentKeys(text, "keys.txt", &keys, &error));
    EXPECT_NE(error.find("keys.txt:5:"), std::string::npos) << error;
}

}  // namespace
}  // namespace prplay
