// Linked only: these set or read the plugin's private stream state (the
// clear-video mark, the descriptor records, the lock) through
// PRCryptoPluginPeer, which only the linked door shows. The rest of the
// dispatch suite runs through both doors (DecryptDispatchTest.cpp).
#include <algorithm>
#include <cstddef>

#include "DecryptDispatchFixture.h"
#include "LinkedPeer.h"

namespace testdata {
namespace {

// Comes to 6500 bytes, enough to compare records that a refused call has no reason to touch.
constexpr std::ptrdiff_t kTableBytes = std::ptrdiff_t{26} * 250;  // the whole descriptor table

using DecryptDispatchStateTest = DecryptDispatchTest;

TEST_P(DecryptDispatchStateTest, EncryptedBytesTakePrecedenceOverTheClearVideoMark) {
    addLicence();
    auto plugin = makePlugin(nullptr, 0);
    peerOf(*plugin).isClearVideo() = 1;
    swtrusted::clearJournal();
    const SubSamples layout = {{10, 90}};
    const Bytes plain = patternBytes(100, 3);
    SecureBuffer out(100);
    EXPECT_EQ(decrypt(*plugin, true, kKid.data(), layout,
                      cencTransform(kKey, kIv, layout, plain).data(), out.reference()),
              100);
    EXPECT_EQ(out.read(0, 100), plain);
}

// The plugin is bound to a key and not marked as clear video, so a fully clear sample bound for a
// secure buffer still passes through the trusted decrypt, in one call for both subsamples. Their
// records carry an encrypted length of 0.
TEST_P(DecryptDispatchStateTest, ClearSampleForASecureBufferGoesToTheTrustedSide) {
    auto plugin = makeBoundPlugin();
    const Bytes src = patternBytes(40, 4);
    SecureBuffer out(40);
    EXPECT_EQ(decrypt(*plugin, true, kKid.data(), {{30, 0}, {10, 0}}, src.data(), out.reference()),
              40);
    EXPECT_EQ(out.read(0, 40), src);
    const auto made = calls();
    EXPECT_EQ(std::count(made.begin(), made.end(), "playready_reader_decrypt"), 1);
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    // The cast copies the value out, as EXPECT_EQ takes references and a field of a packed 26-byte
    // record cannot be bound to one.
    EXPECT_EQ(static_cast<uint32_t>(state.descriptor(0).encryptedLength), 0u);
    EXPECT_EQ(static_cast<uint32_t>(state.descriptor(1).encryptedLength), 0u);
}

// Hostile or broken argument lists: refused before anything is written or
// called, with the buffers around them untouched.
TEST_P(DecryptDispatchStateTest, BadArgumentsAreRefused) {
    auto plugin = makeBoundPlugin();
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    constexpr size_t kGuard = 64;
    Bytes src(kGuard * 3, 0xa5);
    Bytes dst(kGuard * 3, 0x5a);
    const uint8_t *sample = src.data() + kGuard;
    uint8_t *out = dst.data() + kGuard;
    const SubSamples many(251, {1, 0});
    const SubSamples overflowing = {{0x80000000u, 0}, {0x7fffffffu, 1}};
    const SubSamples overflowingEnc = {{0, 0xffffffffu}, {0, 1}};
    const SubSamples small = {{4, 4}};

    struct Case {
        const char *name;
        const uint8_t *iv;
        const void *src;
        const CryptoPlugin::SubSample *subSamples;
        uint32_t count;
        void *dst;
        uint32_t mode;
    };
    const Case cases[] = {
        {"251 subsamples", kIv, sample, many.data(), 251, out, 1},
        {"sum past 32 bits", kIv, sample, overflowing.data(), 2, out, 1},
        {"encrypted sum past 32 bits", kIv, sample, overflowingEnc.data(), 2, out, 1},
        {"wmdrm sum past 32 bits", kIv, sample, overflowing.data(), 2, out, 2},
        {"null src", kIv, nullptr, small.data(), 1, out, 1},
        {"null dst", kIv, sample, small.data(), 1, nullptr, 1},
        {"null subsample list", kIv, sample, nullptr, 3, out, 1},
        {"null iv", nullptr, sample, small.data(), 1, out, 0},
    };
    const auto descriptorsBefore =
        Bytes(reinterpret_cast<uint8_t *>(&state.descriptor(0)),
              reinterpret_cast<uint8_t *>(&state.descriptor(0)) + kTableBytes);
    const uint32_t countBefore = state.descriptorCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        swtrusted::clearJournal();
        EXPECT_EQ(plugin->decrypt(true, kKid.data(), c.iv, static_cast<CryptoPlugin::Mode>(c.mode),
                                  {}, c.src, c.subSamples, c.count, c.dst, nullptr),
                  -22);
        EXPECT_EQ(log.texts(ANDROID_LOG_ERROR).size(), 1u);
        EXPECT_TRUE(calls().empty());
        EXPECT_FALSE(state.isLocked());
        EXPECT_EQ(state.secure(), 1);
        EXPECT_EQ(state.descriptorCount(), countBefore);
        EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&state.descriptor(0)),
                        reinterpret_cast<uint8_t *>(&state.descriptor(0)) + kTableBytes),
                  descriptorsBefore);
        EXPECT_TRUE(std::all_of(src.begin(), src.end(), [](uint8_t b) { return b == 0xa5; }));
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0x5a; }));
    }
}
INSTANTIATE_TEST_SUITE_P(LinkedOnly, DecryptDispatchStateTest, ::testing::ValuesIn(doorRuns()),
                         doorName);

}  // namespace
}  // namespace testdata
