#include "play/SampleDecryptor.h"

#include <algorithm>
#include <cstring>

#include "PluginFixture.h"
#include "boxes/SampleEncryption.h"
#include "play/PlayReadyHeader.h"

namespace testdata {
namespace {

using prplay::SampleEncryption;
using prplay::SampleOutcome;

class SampleDecryptorTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        plugin = makeBoundPlugin();
        decryptor = std::make_unique<prplay::SampleDecryptor>(*plugin);
        encryption.encrypted = true;
        encryption.scheme = prplay::kSchemeCenc;
        std::copy(kKid.begin(), kKid.end(), encryption.kid.begin());
        const uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::memcpy(encryption.iv, iv, 8);
        encryption.ivSize = 8;
    }
    std::unique_ptr<android::PRCryptoPlugin> plugin;
    std::unique_ptr<prplay::SampleDecryptor> decryptor;
    SampleEncryption encryption;
};

TEST_F(SampleDecryptorTest, DecryptsWholeSamplesAndSubsamples) {
    for (bool secure : {false, true}) {
        for (bool whole : {true, false}) {
            SCOPED_TRACE(std::string(secure ? "secure" : "normal") +
                         (whole ? " whole" : " subsamples"));
            encryption.subSamples.clear();
            if (!whole) {
                encryption.subSamples = {{7, 300}, {2, 91}};
            }
            const std::vector<android::CryptoPlugin::SubSample> layout =
                whole ? std::vector<android::CryptoPlugin::SubSample>{{0, 400}}
                      : encryption.subSamples;
            const Bytes plain = patternBytes(400, secure ? 1 : 2);
            const Bytes src = cencTransform(kKey, encryption.iv, layout, plain);
            Bytes out(400);
            const SampleOutcome outcome =
                decryptor->decrypt(secure, encryption, src.data(), 400, out.data());
            EXPECT_EQ(outcome.kind, SampleOutcome::kDecrypted);
            EXPECT_FALSE(outcome.recovered);
            EXPECT_EQ(out, plain);
        }
    }
}

TEST_F(SampleDecryptorTest, IvRunningPastEightBytesIsNotSent) {
    encryption.ivSize = 16;
    // Each tail byte alone, the first and the last included.
    for (const size_t byte : {size_t{8}, size_t{12}, size_t{15}}) {
        SCOPED_TRACE(byte);
        std::fill(encryption.iv + 8, encryption.iv + 16, 0);
        encryption.iv[byte] = 1;
        const Bytes src(64, 0);
        Bytes out(64, 0xee);
        const SampleOutcome outcome =
            decryptor->decrypt(true, encryption, src.data(), 64, out.data());
        EXPECT_EQ(outcome.kind, SampleOutcome::kUndecryptable);
        EXPECT_NE(outcome.reason.find("IV"), std::string::npos);
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(out, Bytes(64, 0xee));
    }
    Bytes out(64, 0xee);

    // A 16-byte IV whose bytes 8 to 15 are zero is the 8-byte form.
    std::fill(encryption.iv + 8, encryption.iv + 16, 0);
    const Bytes plain = patternBytes(64, 3);
    const Bytes encrypted = cencTransform(kKey, encryption.iv, {{0, 64}}, plain);
    EXPECT_EQ(decryptor->decrypt(true, encryption, encrypted.data(), 64, out.data()).kind,
              SampleOutcome::kDecrypted);
    EXPECT_EQ(out, plain);
}

TEST_F(SampleDecryptorTest, OtherSchemesAreNotSent) {
    encryption.scheme = 0x63626373;  // 'cbcs'
    const Bytes src(32, 0);
    Bytes out(32);
    const SampleOutcome outcome = decryptor->decrypt(false, encryption, src.data(), 32, out.data());
    EXPECT_EQ(outcome.kind, SampleOutcome::kUndecryptable);
    EXPECT_NE(outcome.reason.find("cbcs"), std::string::npos);
    EXPECT_TRUE(calls().empty());
}

TEST_F(SampleDecryptorTest, SampleIsSentAgainAfterARecoveredSession) {
    const Bytes plain = patternBytes(128, 4);
    const Bytes src = cencTransform(kKey, encryption.iv, {{0, 128}}, plain);
    Bytes out(128);
    ASSERT_EQ(decryptor->decrypt(true, encryption, src.data(), 128, out.data()).kind,
              SampleOutcome::kDecrypted);
    swtrusted::markContextsLost(1);
    std::fill(out.begin(), out.end(), 0);
    const SampleOutcome outcome = decryptor->decrypt(true, encryption, src.data(), 128, out.data());
    EXPECT_EQ(outcome.kind, SampleOutcome::kDecrypted);
    EXPECT_TRUE(outcome.recovered);
    EXPECT_EQ(out, plain);
}

TEST_F(SampleDecryptorTest, ClearSamplesBypassThePlugin) {
    encryption.encrypted = false;
    const Bytes src = patternBytes(20, 5);
    Bytes out(20);
    EXPECT_EQ(decryptor->decrypt(true, encryption, src.data(), 20, out.data()).kind,
              SampleOutcome::kClear);
    EXPECT_EQ(out, src);
    EXPECT_TRUE(calls().empty());
}

TEST(PlayReadyHeaderTest, WritesTheKeyIdInGuidOrder) {
    const prplay::Bytes16 kid = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Bytes header = prplay::playReadyHeaderFor(kid);
    // 03020100 0504 0706 08090a0b0c0d0e0f, base64.
    const Bytes expected = utf16le("<KID>AwIBAAUEBwYICQoLDA0ODw==</KID>");
    EXPECT_NE(std::search(header.begin(), header.end(), expected.begin(), expected.end()),
              header.end());
    const Bytes start = utf16le("<WRMHEADER ");
    EXPECT_TRUE(std::equal(start.begin(), start.end(), header.begin()));
}

}  // namespace
}  // namespace testdata
