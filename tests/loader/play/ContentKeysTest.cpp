#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/ContentKeys.h"

namespace prplay {
namespace {

TEST(ContentKeysTest, ParsesThePackagersForm) {
    struct Case {
        const char *text;
        bool ok;
    };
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

TEST(ContentKeysTest, EachKeyOfAFileNamesItsLine) {
    const std::string text =
        "# licences\n00000000000000000000000000000001:000102030405060708090a0b0c0d0e0f\n\n"
        "00000000000000000000000000000002:0f0e0d0c0b0a09080706050403020100\n";
    std::vector<ContentKey> keys;
    std::string error;
    ASSERT_TRUE(parseContentKeys(text, "keys.txt", &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].source, "keys.txt:2");
    EXPECT_EQ(keys[1].source, "keys.txt:4");
    EXPECT_EQ(keySources(keys, keys[1].kid), "keys.txt:4");
}

TEST(ContentKeysTest, AKeyIdGivenTwoKeysIsRefusedNamingBothPlaces) {
    const char *kid1 = "00000000000000000000000000000001";
    const char *kid2 = "00000000000000000000000000000002";
    const char *keyA = "000102030405060708090a0b0c0d0e0f";
    const char *keyB = "0f0e0d0c0b0a09080706050403020100";
    struct Given {
        const char *kid;
        const char *key;
        const char *source;
    };
    struct Case {
        std::vector<Given> given;
        const char *error;  // empty: they agree
    };
    const Case cases[] = {
        {{{kid1, keyA, "--key"}, {kid2, keyB, "--key"}}, ""},
        {{{kid1, keyA, "--key"}, {kid1, keyA, "keys.txt:3"}}, ""},
        {{{kid1, keyA, "--key"}, {kid1, keyB, "keys.txt:3"}},
         "key ID 00000000000000000000000000000001 is given two different keys (--key, "
         "keys.txt:3)"},
        // The conflict is found past agreeing repeats, against the first.
        {{{kid1, keyA, "a.txt:1"},
          {kid2, keyA, "a.txt:2"},
          {kid1, keyA, "b.txt:1"},
          {kid1, keyB, "standard input:7"}},
         "key ID 00000000000000000000000000000001 is given two different keys (a.txt:1, "
         "standard input:7)"},
    };
    for (const Case &c : cases) {
        std::vector<ContentKey> keys;
        for (const Given &given : c.given) {
            ContentKey key;
            std::string error;
            ASSERT_TRUE(parseContentKey(std::string(given.kid) + ":" + given.key, &key, &error));
            key.source = given.source;
            keys.push_back(key);
        }
        SCOPED_TRACE(c.error);
        std::string error;
        EXPECT_EQ(checkKeysAgree(keys, &error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(ContentKeysTest, WhatABadKeyQuotesIsEscapedAndCutShort) {
    struct Case {
        std::string text;
        const char *error;
    };
    const Case cases[] = {
        {"nonsense", "a key must be KID:KEY, got \"nonsense\""},
        {"say\"hi\"\\there", "a key must be KID:KEY, got \"say\\\"hi\\\"\\\\there\""},
        {std::string("a\x01\x1b[31m\xff\0b", 10),
         "a key must be KID:KEY, got \"a\\x01\\x1b[31m\\xff\\x00b\""},
        {std::string(49, 'x'),
         "a key must be KID:KEY, got \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
        {std::string(48, 'x'),
         "a key must be KID:KEY, got \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""},
        {"a7e61c373e219033c21091fa607bf3b8\x7f:76a6c65c5ea762046bd749a2e632ccbb",
         "a key ID must be 32 hex digits, got \"a7e61c373e219033c21091fa607bf3b8\\x7f\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        ContentKey key;
        std::string error;
        EXPECT_FALSE(parseContentKey(c.text, &key, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace prplay
