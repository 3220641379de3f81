/*
 * Checks the plugin's static byte and string helpers on small fixed inputs. The helpers are called
 * on the class itself, so the tests need no plugin object and share no state. Where a helper
 * writes to a buffer, marker values beyond the expected output show a write that goes too far.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "PRCryptoPlugin.h"

namespace {

using android::PRCryptoPlugin;

TEST(ByteHelpersTest, ByteSwapReversesIntoTheDestination) {
    const uint8_t src[3] = {1, 2, 3};
    uint8_t dst[4] = {9, 9, 9, 9};
    PRCryptoPlugin::byteSwap(src, dst, 3);
    // The fourth byte keeps its 9, so exactly three bytes were written.
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{3, 2, 1, 9}));
    PRCryptoPlugin::byteSwap(src, dst, 1);
    // The swap before left 3 here, so a 1 proves that a length of one still copies.
    EXPECT_EQ(dst[0], 1);
    uint8_t untouched[1] = {9};
    PRCryptoPlugin::byteSwap(src, untouched, 0);
    EXPECT_EQ(untouched[0], 9);
}

TEST(ByteHelpersTest, KidIsValidWhenAnyByteIsSet) {
    uint8_t kid[16] = {};
    EXPECT_FALSE(PRCryptoPlugin::isKidValid(kid));
    // Setting only the last byte, then only the first, catches a scan that stops short at either
    // end.
    kid[15] = 1;
    EXPECT_TRUE(PRCryptoPlugin::isKidValid(kid));
    kid[15] = 0;
    kid[0] = 1;
    EXPECT_TRUE(PRCryptoPlugin::isKidValid(kid));
}

TEST(ByteHelpersTest, ConvertToNativeIvReadsBigEndian) {
    const uint8_t counting[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t top[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    // The bytes read as 0x0102030405060708; the top-bit case below would expose a signed or 32-bit
    // intermediate.
    EXPECT_EQ(PRCryptoPlugin::convertToNativeIv(counting), 72623859790382856ull);
    EXPECT_EQ(PRCryptoPlugin::convertToNativeIv(one), 1ull);
    EXPECT_EQ(PRCryptoPlugin::convertToNativeIv(top), 1ull << 63);
}

TEST(ByteHelpersTest, WideStringLenCountsUnitsBeforeZero) {
    const uint16_t empty[1] = {0};
    const uint16_t ab[3] = {0x41, 0x42, 0};
    EXPECT_EQ(PRCryptoPlugin::prWideStringLen(empty), 0u);
    EXPECT_EQ(PRCryptoPlugin::prWideStringLen(ab), 2u);
}

TEST(ByteHelpersTest, StrToWstrFitsTheDestination) {
    struct Case {
        const char *src;
        // Counted in bytes, not characters. With a four-byte wchar_t, 15 bytes hold three whole
        // characters, so "abc" is cut to "ab" and its terminator; under four bytes not even the
        // terminator fits and nothing is written.
        int32_t size;
        std::wstring written;  // the characters before the first untouched one
    };
    const Case cases[] = {
        {"abc", 16, std::wstring(L"abc") + L'\0'},
        {"abc", 12, std::wstring(L"ab") + L'\0'},
        {"abc", 15, std::wstring(L"ab") + L'\0'},
        {"abc", 4, std::wstring(1, L'\0')},
        {"abc", 7, std::wstring(1, L'\0')},
        {"", 8, std::wstring(1, L'\0')},
        {"abc", 3, L""},
        {"abc", 0, L""},
        {"abc", -8, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.src) + " size " + std::to_string(c.size));
        wchar_t dst[8];
        std::fill(dst, dst + 8, L'#');
        EXPECT_EQ(PRCryptoPlugin::prStrToWstr(c.src, dst, c.size), dst);
        EXPECT_EQ(std::wstring(dst, dst + c.written.size()), c.written);
        EXPECT_EQ(dst[c.written.size()], L'#');
    }
}

TEST(ByteHelpersTest, StrToWstrWidensHighBytesAndInPlace) {
    wchar_t wide[2];
    PRCryptoPlugin::prStrToWstr("\xe9", wide, sizeof(wide));
    // Byte 0xe9 must widen as unsigned; sign extension would give a negative or huge character.
    EXPECT_EQ(wide[0], 233);

    wchar_t buffer[4];
    // The narrow string lies inside its own destination. Writing the first wide character covers
    // the bytes of "y" and "z", so a plain front-to-back loop would lose them before reading them.
    std::memcpy(buffer, "xyz", 4);
    PRCryptoPlugin::prStrToWstr(reinterpret_cast<const char *>(buffer), buffer, sizeof(buffer));
    EXPECT_EQ(std::wstring(buffer), L"xyz");

    EXPECT_EQ(PRCryptoPlugin::prStrToWstr(nullptr, buffer, 16), nullptr);
    EXPECT_EQ(PRCryptoPlugin::prStrToWstr("a", nullptr, 16), nullptr);
}

}  // namespace
