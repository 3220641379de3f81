// Linked only: these read or set the decrypt-context table and the handles
// inside the plugin through PRCryptoPluginPeer, which only the linked door
// shows. The rest of the trusted decryption suite runs through both doors
// (TrustedDecryptTest.cpp).
#include <algorithm>
#include <cstring>

#include "LinkedPeer.h"
#include "TrustedDecryptFixture.h"

namespace testdata {
namespace {

using TrustedDecryptStateTest = TrustedDecryptTest;

TEST_P(TrustedDecryptStateTest, ContextsAreBoundOncePerKeyId) {
    addLicence(1);
    const SubSamples layout = {{0, 32}};
    const Bytes src(32, 0);
    Bytes dst(32);
    decrypt(false, kKid, layout, src, dst.data());
    decrypt(false, numberedKid(1), layout, src, dst.data());
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    EXPECT_EQ(state.slot(0).inUse, 1u);
    EXPECT_EQ(0, std::memcmp(state.slot(0).kid, guidOrder(kKid).data(), 16));
    EXPECT_EQ(0, std::memcmp(state.slot(1).kid, guidOrder(numberedKid(1)).data(), 16));
    const uint32_t first = state.slot(0).decryptContextId;
    EXPECT_TRUE(swtrusted::isDecryptContextLive(first));

    swtrusted::clearJournal();
    log.clear();
    decrypt(false, kKid, layout, src, dst.data());
    EXPECT_EQ(calls(), std::vector<std::string>{"playready_reader_decrypt_audio"});
    EXPECT_EQ(swtrusted::journal()[0].args[0], first);
    EXPECT_TRUE(loggedVerbose("PRCryptoPlugin::operate, found DCT slot=0, decryptContextID=" +
                              std::to_string(first)));
}

TEST_P(TrustedDecryptStateTest, FailedBindingsDoNotUseUpTheTable) {
    const SubSamples layout = {{0, 16}};
    const Bytes src(16, 0);
    Bytes dst(16);
    // 25 failures are more than the 20 slots. If each failure kept its slot, the table would be
    // full before the loop ends and the licensed key ID 26 below would be refused.
    for (int n = 1; n <= 25; ++n) {  // no licences
        swtrusted::clearJournal();
        EXPECT_EQ(decrypt(false, numberedKid(n), layout, src, dst.data()),
                  swtrusted::kStatusNoLicence);
        const auto made = calls();
        // A failed binding ends the sample with the binding's status, before any decrypt call.
        EXPECT_EQ(std::count(made.begin(), made.end(), "playready_reader_decrypt_audio"), 0);
    }
    EXPECT_TRUE(logged("PRCryptoPlugin::operate, setBindCommit failed, status = " +
                           std::to_string(swtrusted::kStatusNoLicence),
                       ANDROID_LOG_ERROR));
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    for (int i = 0; i < android::PRCryptoPlugin::kDctSlotCount; ++i) {
        EXPECT_EQ(state.slot(i).inUse, 0u);
    }
    addLicence(26);
    EXPECT_EQ(decrypt(false, numberedKid(26), layout, src, dst.data()), 16);
}

TEST_P(TrustedDecryptStateTest, BindingThatClosedTheSessionStillDecrypts) {
    const SubSamples layout = {{0, 48}};
    const Bytes plain = patternBytes(48, 8);
    Bytes dst(48);
    // The forced status makes the binding lose its slot on the way. The sample must still decrypt
    // with the context just bound, though the slot is found unused afterwards.
    swtrusted::forceStatus("playready_reinitialize", 2);
    EXPECT_EQ(decrypt(false, kKid, layout, encrypted(plain, layout), dst.data()), 48);
    EXPECT_EQ(dst, plain);
    EXPECT_TRUE(logged("The slot is not in use.", ANDROID_LOG_ERROR));
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    EXPECT_EQ(state.slot(0).inUse, 0u);
    swtrusted::clearJournal();
    decrypt(false, kKid, layout, encrypted(plain, layout), dst.data());
    const auto made = calls();
    // Slot 0 was left free, so the same key ID has to be bound once more instead of being found in
    // the table.
    EXPECT_EQ(std::count(made.begin(), made.end(), "playready_reader_bind"), 1);
}

TEST_P(TrustedDecryptStateTest, UnknownKeyWithoutApplicationContextUsesTheCurrentContext) {
    android::PRCryptoPluginPeer state = peerOf(*plugin);
    state.decryptContextId() = 4242;
    const uint32_t app = state.appContextId();
    state.appContextId() = 0;
    const SubSamples layout = {{0, 16}};
    Bytes dst(16);
    decrypt(false, kKid, layout, Bytes(16, 0), dst.data());
    EXPECT_TRUE(logged("PRCryptoPlugin::operate, decryptContextId=4242, appContextID=0",
                       ANDROID_LOG_ERROR));
    ASSERT_EQ(calls(), std::vector<std::string>{"playready_reader_decrypt_audio"});
    EXPECT_EQ(swtrusted::journal()[0].args[0], 4242u);
    state.appContextId() = app;
}
INSTANTIATE_TEST_SUITE_P(LinkedOnly, TrustedDecryptStateTest, ::testing::ValuesIn(doorRuns()),
                         doorName);

}  // namespace
}  // namespace testdata
