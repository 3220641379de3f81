// The keystream against NIST SP 800-38A F.5.1 (CTR-AES128.Encrypt) and
// against plain EVP where the 64-bit block counter wraps, applied in one
// run and in runs that go on from each other, jump about or change keys
// on the one thread's running cipher.
#include <gtest/gtest.h>

#include <vector>

#include "ClientFixture.h"
#include "CtrKeystream.h"

namespace swtest {
namespace {

constexpr swtrusted::Key kNistKey = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

const Bytes kNistPlaintext = {
    0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96, 0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a,
    0xae, 0x2d, 0x8a, 0x57, 0x1e, 0x03, 0xac, 0x9c, 0x9e, 0xb7, 0x6f, 0xac, 0x45, 0xaf, 0x8e, 0x51,
    0x30, 0xc8, 0x1c, 0x46, 0xa3, 0x5c, 0xe4, 0x11, 0xe5, 0xfb, 0xc1, 0x19, 0x1a, 0x0a, 0x52, 0xef,
    0xf6, 0x9f, 0x24, 0x45, 0xdf, 0x4f, 0x9b, 0x17, 0xad, 0x2b, 0x41, 0x7b, 0xe6, 0x6c, 0x37, 0x10};

const Bytes kNistCiphertext = {
    0x87, 0x4d, 0x61, 0x91, 0xb6, 0x20, 0xe3, 0x26, 0x1b, 0xef, 0x68, 0x64, 0x99, 0x0d, 0xb6, 0xce,
    0x98, 0x06, 0xf6, 0x6b, 0x79, 0x70, 0xfd, 0xff, 0x86, 0x17, 0x18, 0x7b, 0xb9, 0xff, 0xfd, 0xff,
    0x5a, 0xe4, 0xdf, 0x3e, 0xdb, 0xd5, 0xd3, 0x5e, 0x5b, 0x4f, 0x09, 0x02, 0x0d, 0xb0, 0x3e, 0xab,
    0x1e, 0x03, 0x1d, 0xda, 0x2f, 0xbe, 0x03, 0xd1, 0x79, 0x21, 0x70, 0xa0, 0xf3, 0x00, 0x9c, 0xee};

// Initial counter block f0f1...feff: IV f0..f7, block counter f8..ff.
swtrusted::CtrPosition nistStart() {
    return swtrusted::CtrPosition{
        {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7}, 0xf8f9fafbfcfdfeffull, 0};
}

TEST(CtrKeystreamTest, MatchesNistCtrAes128Vector) {
    Bytes out(kNistPlaintext.size());
    ASSERT_TRUE(swtrusted::applyCtrKeystream(kNistKey, nistStart(), kNistPlaintext.data(),
                                             out.data(), out.size()));
    EXPECT_EQ(out, kNistCiphertext);
}

TEST(CtrKeystreamTest, StartsMidBlockAndWorksInPlace) {
    for (const size_t skip : {1u, 15u, 16u, 37u}) {
        SCOPED_TRACE(skip);
        Bytes bytes(kNistPlaintext.begin() + skip, kNistPlaintext.end());
        ASSERT_TRUE(swtrusted::applyCtrKeystream(kNistKey, nistStart().advancedBy(skip),
                                                 bytes.data(), bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, Bytes(kNistCiphertext.begin() + skip, kNistCiphertext.end()));
    }
}

// Runs of `sizes` bytes, each starting where the one before it ended.
Bytes applyInRuns(const swtrusted::Key &key, const swtrusted::CtrPosition &start, const Bytes &in,
                  const std::vector<size_t> &sizes) {
    Bytes out(in.size());
    size_t done = 0;
    for (const size_t size : sizes) {
        EXPECT_TRUE(swtrusted::applyCtrKeystream(key, start.advancedBy(done), in.data() + done,
                                                 out.data() + done, size));
        done += size;
    }
    EXPECT_EQ(done, in.size());
    return out;
}

TEST(CtrKeystreamTest, RunsThatFollowOnAreOneKeystream) {
    // Ends mid-block, on a block boundary, after a single byte, and an empty run.
    const std::vector<size_t> sizes = {5, 11, 0, 16, 1, 31};
    EXPECT_EQ(applyInRuns(kNistKey, nistStart(), kNistPlaintext, sizes), kNistCiphertext);
}

TEST(CtrKeystreamTest, RunsElsewhereOrUnderAnotherKeyStartAfresh) {
    const Bytes other = patternBytes(40, 3);
    uint8_t otherCounter[16] = {9, 9, 9, 9, 9, 9, 9, 9};
    Bytes out(kNistPlaintext.size());
    Bytes otherOut(other.size());
    const auto apply = [&](const swtrusted::Key &key, const swtrusted::CtrPosition &start,
                           const uint8_t *in, uint8_t *to, size_t size) {
        ASSERT_TRUE(swtrusted::applyCtrKeystream(key, start, in, to, size));
    };
    const swtrusted::CtrPosition otherStart{{9, 9, 9, 9, 9, 9, 9, 9}, 0, 0};
    // The middle of the NIST bytes, another key, the end, then the start:
    // every run after the first lies elsewhere than the last one ended.
    apply(kNistKey, nistStart().advancedBy(20), &kNistPlaintext[20], &out[20], 17);
    apply(kKey, otherStart, other.data(), otherOut.data(), other.size());
    apply(kNistKey, nistStart().advancedBy(37), &kNistPlaintext[37], &out[37], 27);
    apply(kNistKey, nistStart(), kNistPlaintext.data(), out.data(), 20);
    EXPECT_EQ(out, kNistCiphertext);
    EXPECT_EQ(otherOut, evpCtr(kKey, otherCounter, other));
}

// Keystream from block iv || ff..ff, byte 5: its last 11 bytes, then
// iv || 00..00 on, for `size` bytes in all.
Bytes wrappingKeystream(size_t size) {
    uint8_t lastBlock[16] = {1,    2,    3,    4,    5,    6,    7,    8,
                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    uint8_t firstBlock[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes keystream = evpCtr(kKey, lastBlock, Bytes(16));
    keystream.erase(keystream.begin(), keystream.begin() + 5);
    const Bytes after = evpCtr(kKey, firstBlock, Bytes(size - keystream.size()));
    keystream.insert(keystream.end(), after.begin(), after.end());
    return keystream;
}

const swtrusted::CtrPosition kBeforeWrap{{1, 2, 3, 4, 5, 6, 7, 8}, UINT64_MAX, 5};

TEST(CtrKeystreamTest, BlockCounterWrapsWithoutCarryingIntoIv) {
    const Bytes in = patternBytes(40, 7);
    Bytes out(in.size());
    ASSERT_TRUE(swtrusted::applyCtrKeystream(kKey, kBeforeWrap, in.data(), out.data(), in.size()));

    const Bytes keystream = wrappingKeystream(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i], in[i] ^ keystream[i]) << "byte " << i;
    }
}

TEST(CtrKeystreamTest, RunsThatFollowOnAcrossTheWrapDoNotCarryIntoIv) {
    const Bytes in = patternBytes(40, 8);
    // The first run ends exactly where the counter wraps, the next starts there.
    const Bytes out = applyInRuns(kKey, kBeforeWrap, in, {11, 29});
    const Bytes keystream = wrappingKeystream(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i], in[i] ^ keystream[i]) << "byte " << i;
    }
}

}  // namespace
}  // namespace swtest
