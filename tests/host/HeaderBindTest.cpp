// Setting the content (bare key IDs and headers 4.0 to 4.3) and binding a
// licence for it.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "ClientFixture.h"

namespace swtest {
namespace {

using swtrusted::kStatusBadArgument;
using swtrusted::kStatusNoContent;
using swtrusted::kStatusNoLicence;

// No test adds a licence for this key ID. It stands first in the 4.3 header, so a bind that
// stopped at the first KID would find no licence.
constexpr swtrusted::KeyId kOtherKid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The 16 bytes of a key ID encode to 24 characters, the last two of them "==". EVP_EncodeBlock
// also writes a terminating NUL, which makes 25 bytes and lets the buffer be returned as a C
// string.
std::string base64(const swtrusted::KeyId &kid) {
    uint8_t text[25] = {};
    EVP_EncodeBlock(text, kid.data(), static_cast<int>(kid.size()));
    return reinterpret_cast<const char *>(text);
}

// Widens each character to a low byte and a zero high byte, which is UTF-16LE for ASCII text only.
// Anything else would need real conversion.
Bytes utf16le(const std::string &text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

// The data goes in unescaped between the DATA tags, so callers pass well-formed elements, or
// deliberately bad ones.
std::string wrmHeader(const std::string &version, const std::string &data) {
    return "<WRMHEADER xmlns=\"http://schemas.microsoft.com/DRM/2007/03/PlayReadyHeader\" "
           "version=\"" +
           version + "\"><DATA>" + data + "</DATA></WRMHEADER>";
}

class HeaderBindTest : public ClientTest {};

// Each row sets its content on a new app context and then binds. Content that was refused must
// leave the context without any, so the bind after it answers kStatusNoContent and writes no
// handle.
TEST_F(HeaderBindTest, FindsTheKeyIdOfEveryHeaderForm) {
    const std::string kid = base64(kKid);
    const std::string other = base64(kOtherKid);
    struct Case {
        const char *name;
        Bytes content;
        int32_t setStatus;
    };
    // The refused rows each break one thing. The short KID keeps 20 base64 characters, which hold
    // 15 bytes instead of 16, and the 17-byte content is neither a bare key ID nor whole UTF-16
    // units.
    const Case cases[] = {
        {"bare key ID", Bytes(kKid.begin(), kKid.end()), 0},
        {"4.0",
         utf16le(wrmHeader("4.0.0.0",
                           "<PROTECTINFO><KEYLEN>16</KEYLEN><ALGID>AESCTR"
                           "</ALGID></PROTECTINFO><KID>" +
                               kid + "</KID>")),
         0},
        {"4.1",
         utf16le(wrmHeader("4.1.0.0", "<PROTECTINFO><KID ALGID=\"AESCTR\" VALUE=\"" + kid +
                                          "\"></KID></PROTECTINFO>")),
         0},
        {"4.2",
         utf16le(wrmHeader("4.2.0.0",
                           "<PROTECTINFO><KIDS><KID ALGID=\"AESCTR\" "
                           "VALUE=\"" +
                               kid + "\"></KID></KIDS></PROTECTINFO>")),
         0},
        {"4.3, licence for the second",
         utf16le(wrmHeader("4.3.0.0", "<PROTECTINFO><KIDS><KID VALUE=\"" + other +
                                          "\" ALGID=\"AESCBC\"/><KID ALGID=\"AESCTR\" VALUE=\"" +
                                          kid + "\"/></KIDS></PROTECTINFO>")),
         0},
        {"no WRMHEADER", utf16le("<DATA><KID>" + kid + "</KID></DATA>"), kStatusNoContent},
        {"short KID", utf16le(wrmHeader("4.0.0.0", "<KID>" + kid.substr(0, 20) + "==</KID>")),
         kStatusNoContent},
        {"odd byte count", Bytes(17, 0x3c), kStatusNoContent},
        {"garbage", patternBytes(300, 9), kStatusNoContent},
    };
    // One licence serves all rows, since only the content varies. A bind that picked the wrong key
    // ID would therefore fail.
    swtrusted::addLicence(kKid, kKey);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t app = newApp();
        EXPECT_EQ(
            playready_set_header(app, c.content.data(), static_cast<uint32_t>(c.content.size())),
            c.setStatus);
        // Starts at zero so that a non-zero value afterwards shows that the bind wrote a handle.
        uint32_t decrypt = 0;
        EXPECT_EQ(bindPlay(app, &decrypt), c.setStatus == 0 ? 0 : kStatusNoContent);
        EXPECT_EQ(decrypt != 0, c.setStatus == 0);
    }
}

// A right that was not granted answers the same status as a missing licence. A right with a bad
// length is a bad argument even though "Play" is granted.
TEST_F(HeaderBindTest, BindingNeedsALicenceGrantingEveryRight) {
    struct Case {
        const char *name;
        bool licensed;
        std::vector<std::string> granted;
        PlayReadyRight asked;
        int32_t status;
    };
    const PlayReadyRight copy = {{'C', 'o', 'p', 'y'}, {0, 0}, 4};
    // Claims five characters for a name that is given four.
    const PlayReadyRight tooLong = {{'P', 'l', 'a', 'y'}, {0, 0}, 5};
    const Case cases[] = {
        {"licensed", true, {"Play"}, playRight(), 0},
        {"no licence", false, {}, playRight(), kStatusNoLicence},
        {"right not granted", true, {"Play"}, copy, kStatusNoLicence},
        {"right granted", true, {"Play", "Copy"}, copy, 0},
        {"name too long", true, {"Play"}, tooLong, kStatusBadArgument},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left. Otherwise the first row's licence would satisfy the
        // "no licence" row, and its decrypt context would add to the live count checked below.
        swtrusted::reset();
        if (c.licensed) {
            swtrusted::addLicence(kKid, kKey, c.granted);
        }
        const uint32_t app = newApp();
        ASSERT_EQ(playready_set_header(app, kKid.data(), 16), 0);
        const PlayReadyRight *const rights[] = {&c.asked};
        uint32_t decrypt = 0;
        EXPECT_EQ(playready_reader_bind(app, rights, 1, &decrypt), c.status);
        EXPECT_EQ(swtrusted::liveDecryptContexts(), c.status == 0 ? 1u : 0u);
    }
}

// The order matters: the first bind must run before any content is set, and the later refusals run
// with valid content, so that only the argument under test can be the cause.
TEST_F(HeaderBindTest, RefusesBindingsWithoutContentRightsOrLiveContexts) {
    swtrusted::addLicence(kKid, kKey);
    const uint32_t app = newApp();
    uint32_t decrypt = 0;
    EXPECT_EQ(bindPlay(app, &decrypt), kStatusNoContent);
    ASSERT_EQ(playready_set_header(app, kKid.data(), 16), 0);
    EXPECT_EQ(playready_reader_bind(app, nullptr, 1, &decrypt), kStatusBadArgument);
    EXPECT_EQ(bindPlay(app + 100, &decrypt), swtrusted::kStatusBadHandle);
    EXPECT_EQ(playready_set_header(app, nullptr, 16), kStatusBadArgument);
    // None of the refused binds wrote a handle.
    EXPECT_EQ(decrypt, 0u);

    // A binding is usable only once committed, and only by its own app.
    ASSERT_EQ(bindPlay(app, &decrypt), 0);
    const SampleDescriptor table = describe({{0, 16}})[0];
    void *buffer = swtrusted::allocateSecureBuffer(16);
    const Bytes in(16);
    EXPECT_EQ(playready_reader_decrypt(decrypt, &table, 1, in.data(), buffer),
              swtrusted::kStatusBadHandle);
    // A commit through another app is refused and must not spoil the binding, because the rightful
    // app commits it next.
    EXPECT_EQ(playready_reader_commit(newApp(), decrypt), swtrusted::kStatusBadHandle);
    EXPECT_EQ(playready_reader_commit(app, decrypt), 0);
    EXPECT_EQ(playready_reader_decrypt(decrypt, &table, 1, in.data(), buffer), 0);
}

}  // namespace
}  // namespace swtest
