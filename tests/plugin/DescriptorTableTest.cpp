#include <cstring>

#include "PluginFixture.h"

namespace testdata {
namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;
using SubSamples = std::vector<CryptoPlugin::SubSample>;

// Reads record i of the table from its raw bytes: the layout the trusted
// side walks, independent of the struct's declaration.
struct RawRecord {
    uint32_t encryptedLength;
    uint32_t encryptedOffset;
    std::array<uint8_t, 8> iv;
    uint64_t blockOffset;
    uint8_t byteOffset;
    uint8_t isWmdrm;
};

RawRecord rawRecord(PRCryptoPluginPeer &peer, int i) {
    // Records are 26 bytes long with no padding between them, so record 2 starts at byte 52.
    const auto *bytes = reinterpret_cast<const uint8_t *>(&peer.descriptor(0)) + 26 * i;
    // Starts at the highest byte and shifts downwards, which gives the little-endian value on any
    // host; bytes 1, 2 at width 2 give 0x0201.
    auto le = [bytes](int offset, int width) {
        uint64_t value = 0;
        for (int k = width - 1; k >= 0; --k) {
            value = (value << 8) | bytes[offset + k];
        }
        return value;
    };
    RawRecord record{};
    record.encryptedLength = static_cast<uint32_t>(le(0, 4));
    record.encryptedOffset = static_cast<uint32_t>(le(4, 4));
    std::memcpy(record.iv.data(), bytes + 8, 8);
    record.blockOffset = le(16, 8);
    record.byteOffset = bytes[24];
    record.isWmdrm = bytes[25];
    return record;
}

class DescriptorTableTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        plugin = std::make_unique<PRCryptoPlugin>(nullptr, 0);
        // Every trusted decrypt answers success without work: this suite
        // looks at the table only.
        swtrusted::forceStatus("playready_reader_decrypt_audio", 0, swtrusted::kForever);
        swtrusted::forceStatus("playready_set_header", 0, swtrusted::kForever);
        swtrusted::forceStatus("playready_reader_bind", 0, swtrusted::kForever);
        swtrusted::forceStatus("playready_reader_commit", 0, swtrusted::kForever);
        log.clear();
    }
    int32_t run(uint32_t mode, const uint8_t *key, const uint8_t *iv, const SubSamples &layout) {
        size_t total = 0;
        for (const auto &s : layout) {
            total += s.mNumBytesOfClearData + s.mNumBytesOfEncryptedData;
        }
        source.assign(total, 0x5a);
        for (size_t i = 0; i < total; ++i) {
            // Numbers the bytes modulo 256, so a piece of the sample found in the journal reveals
            // where it was taken from.
            source[i] = static_cast<uint8_t>(i);
        }
        dest.assign(total, 0);
        return plugin->decrypt(false, key, iv, static_cast<CryptoPlugin::Mode>(mode), {},
                               source.data(), layout.data(), layout.size(), dest.data(), nullptr);
    }
    std::unique_ptr<PRCryptoPlugin> plugin;
    // Members, not locals of run, so that tests can still compare the sample after the call.
    Bytes source, dest;
    // The two halves differ, which shows which of them reaches the records.
    const uint8_t iv[16] = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

TEST_F(DescriptorTableTest, WorkedExample) {
    const SubSamples layout = {{16, 100}, {8, 40}, {0, 20}};
    EXPECT_EQ(run(1, key, iv, layout), 184);
    PRCryptoPluginPeer peer(*plugin);
    ASSERT_EQ(peer.descriptorCount(), 3u);
    // Columns are encrypted length, offset of the encrypted part, whole 16-byte blocks encrypted
    // before it, and the remaining bytes. For record 1 the offset is 16 + 100 + 8 = 124, and the
    // 100 earlier encrypted bytes make 6 blocks and 4 bytes. For record 2 it is 140 bytes, so 8
    // blocks and 12.
    const uint32_t expected[3][4] = {{100, 16, 0, 0}, {40, 124, 6, 4}, {20, 164, 8, 12}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RawRecord record = rawRecord(peer, i);
        EXPECT_EQ(record.encryptedLength, expected[i][0]);
        EXPECT_EQ(record.encryptedOffset, expected[i][1]);
        EXPECT_EQ(record.blockOffset, expected[i][2]);
        EXPECT_EQ(record.byteOffset, expected[i][3]);
        EXPECT_EQ(record.isWmdrm, 0);
        EXPECT_EQ(0, std::memcmp(record.iv.data(), iv, 8));
    }
    const std::string sums = "PRCryptoPlugin::decrypt, playready content decryption, src_len = ";
    // The logged sums are running totals after each subsample, and src_len includes the encrypted
    // bytes: 16 + 100 = 116, then 48 more.
    EXPECT_TRUE(logged(sums + "116, enc_len = 100", ANDROID_LOG_VERBOSE));
    EXPECT_TRUE(logged(sums + "164, enc_len = 140", ANDROID_LOG_VERBOSE));
    EXPECT_TRUE(logged(sums + "184, enc_len = 160", ANDROID_LOG_VERBOSE));
}

TEST_F(DescriptorTableTest, KeyIdIsStoredInGuidOrder) {
    run(1, key, iv, {{0, 16}});
    PRCryptoPluginPeer peer(*plugin);
    const uint8_t guid[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(0, std::memcmp(peer.kid(), guid, 16));
    EXPECT_TRUE(logged("kid[0-15] = 0X3210547689abcdef", ANDROID_LOG_VERBOSE));
    EXPECT_TRUE(logged("key[0-15] = 0X0123456789abcdef", ANDROID_LOG_VERBOSE));
    EXPECT_TRUE(logged("iv[0-15] = 0Xa0123456789abcdef", ANDROID_LOG_VERBOSE));
    EXPECT_TRUE(logged("iv_temp[0-7] = 0Xa01234567", ANDROID_LOG_VERBOSE));
    // IV bytes 0 to 7 read little-endian: 0x07060504030201a0.
    EXPECT_TRUE(
        logged("PRCryptoPlugin::decrypt, playready content decryption, iVet = "
               "506097522914230688",
               ANDROID_LOG_VERBOSE));
    EXPECT_EQ(peer.isClearVideo(), 0);
}

TEST_F(DescriptorTableTest, ZeroOrMissingKeyMarksClearVideoForGood) {
    const uint8_t zero[16] = {};
    run(1, nullptr, iv, {{4, 0}});
    PRCryptoPluginPeer peer(*plugin);
    EXPECT_EQ(peer.isClearVideo(), 1);
    EXPECT_TRUE(logged("kid[0-15] = 0X0000000000000000", ANDROID_LOG_VERBOSE));
    // A null key has no bytes to print, so its line is left out; the zero key below does get one.
    EXPECT_EQ(log.count("key[0-15] = 0X0000000000000000", ANDROID_LOG_VERBOSE), 0u);
    // A usable key ID later in the stream does not take the mark away.
    run(1, key, iv, {{4, 0}});
    EXPECT_EQ(peer.isClearVideo(), 1);

    // Reset by hand through the peer, so that the zero key ID has to set the mark itself.
    peer.isClearVideo() = 0;
    log.clear();
    run(1, zero, iv, {{4, 0}});
    EXPECT_EQ(peer.isClearVideo(), 1);
    EXPECT_TRUE(logged("key[0-15] = 0X0000000000000000", ANDROID_LOG_VERBOSE));
}

TEST_F(DescriptorTableTest, IvTailAndModeZeroChangeNothing) {
    const SubSamples layout = {{3, 33}, {0, 7}, {9, 0}, {1, 15}};
    run(1, key, iv, layout);
    PRCryptoPluginPeer peer(*plugin);
    const Bytes first(reinterpret_cast<uint8_t *>(&peer.descriptor(0)),
                      reinterpret_cast<uint8_t *>(&peer.descriptor(0)) + 26 * layout.size());
    uint8_t otherIv[16];
    std::memcpy(otherIv, iv, 16);
    // Changes a byte in the second half of the IV. Only the first eight bytes are stored, so all
    // four records must match byte for byte.
    otherIv[12] ^= 0xff;
    run(0, key, otherIv, layout);
    const Bytes second(reinterpret_cast<uint8_t *>(&peer.descriptor(0)),
                       reinterpret_cast<uint8_t *>(&peer.descriptor(0)) + 26 * layout.size());
    EXPECT_EQ(first, second);
    EXPECT_EQ(0, std::memcmp(peer.iv(), iv, 8));
}

TEST_F(DescriptorTableTest, NoSubsamplesWritesNoRecord) {
    PRCryptoPluginPeer peer(*plugin);
    // A marker in record 0: an empty sample sets the count to 0 but leaves old record contents in
    // place.
    peer.descriptor(0).encryptedLength = 1234;
    EXPECT_EQ(run(1, key, iv, {}), 0);
    EXPECT_EQ(peer.descriptorCount(), 0u);
    EXPECT_EQ(static_cast<uint32_t>(peer.descriptor(0).encryptedLength), 1234u);
    EXPECT_TRUE(logged("iv_temp[0-7] = 0Xa01234567", ANDROID_LOG_VERBOSE));
}

TEST_F(DescriptorTableTest, WmdrmPathHandsOverTheTrailer) {
    const SubSamples layout = {{16, 100}, {8, 40}, {0, 20}};
    swtrusted::clearJournal();
    run(2, key, iv, layout);
    PRCryptoPluginPeer peer(*plugin);
    const RawRecord second = rawRecord(peer, 1);
    // Offsets and block positions match those of the worked example; only the flag and the zero IV
    // set this path apart.
    EXPECT_EQ(second.encryptedOffset, 124u);
    EXPECT_EQ(second.blockOffset, 6u);
    EXPECT_EQ(second.byteOffset, 4u);
    EXPECT_EQ(second.isWmdrm, 1);
    EXPECT_EQ(second.iv, (std::array<uint8_t, 8>{}));
    EXPECT_TRUE(logged("PRCryptoPlugin::decrypt, wmdrm10 content decryption", ANDROID_LOG_VERBOSE));
    EXPECT_EQ(log.count("iv_temp[0-7] = 0Xa01234567", ANDROID_LOG_VERBOSE), 0u);

    const auto journal = swtrusted::journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0].function, "playready_reader_initdecrypt");
    EXPECT_EQ(journal[0].args[2], 184u);
    // The trailer is the sample's last 15 bytes, here offsets 169 to 183 of 184.
    EXPECT_EQ(journal[0].bytes, Bytes(source.end() - 15, source.end()));
}

TEST_F(DescriptorTableTest, ShortWmdrmSampleIsPaddedAtTheFront) {
    struct Case {
        SubSamples layout;
        size_t length;
    };
    for (const Case &c : {Case{{{2, 3}}, 5}, Case{{}, 0}}) {
        SCOPED_TRACE(c.length);
        swtrusted::clearJournal();
        run(3, key, iv, c.layout);
        const auto journal = swtrusted::journal();
        ASSERT_FALSE(journal.empty());
        // Short samples are filled up with leading zeros: 5 bytes follow 10 zeros, and an empty
        // sample gives 15 zeros.
        Bytes expected(15 - c.length, 0);
        expected.insert(expected.end(), source.begin(), source.end());
        EXPECT_EQ(journal[0].bytes, expected);
        // The length passed on is that of the real sample, not the padded 15.
        EXPECT_EQ(journal[0].args[2], c.length);
    }
}

}  // namespace
}  // namespace testdata
