// Which handle each trusted call received, read off the software client's
// journal. The client issues application and decrypt contexts non-zero
// handles of their own kind, so a call handed 0, or the other kind, or a
// stale context, shows here even where the call itself would succeed (the
// client serves a default application context 0).
#include <cstring>

#include "PluginFixture.h"

namespace testdata {
namespace {

using android::CryptoPlugin;
using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;
using SubSamples = std::vector<CryptoPlugin::SubSample>;

constexpr uint8_t kIv[16] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

class HandleJournalTest : public PluginTest {
protected:
    static int32_t decrypt(PRCryptoPlugin &plugin, bool secure, const uint8_t *kid,
                           const SubSamples &layout, const void *src, void *dst,
                           uint32_t mode = CryptoPlugin::kMode_AES_CTR) {
        return plugin.decrypt(secure, kid, kIv, static_cast<CryptoPlugin::Mode>(mode), {}, src,
                              layout.data(), static_cast<uint32_t>(layout.size()), dst, nullptr);
    }
    static std::vector<swtrusted::Call> callsOf(const std::string &function) {
        std::vector<swtrusted::Call> found;
        for (const auto &call : swtrusted::journal()) {
            if (call.function == function) {
                found.push_back(call);
            }
        }
        return found;
    }
};

TEST_F(HandleJournalTest, BoundPluginHoldsHandlesOfBothKinds) {
    auto plugin = makeBoundPlugin();
    PRCryptoPluginPeer peer(*plugin);
    EXPECT_TRUE(swtrusted::isAppHandle(peer.appContextId()));
    EXPECT_TRUE(swtrusted::isDecryptHandle(peer.decryptContextId()));
    EXPECT_TRUE(swtrusted::isAppContextLive(peer.appContextId()));
    EXPECT_TRUE(swtrusted::isDecryptContextLive(peer.decryptContextId()));
}

// The secure copy of clear video names the plugin's application context.
TEST_F(HandleJournalTest, SecureCopyReceivesTheApplicationContext) {
    auto plugin = makeBoundPlugin();
    PRCryptoPluginPeer peer(*plugin);
    const uint32_t app = peer.appContextId();
    const Bytes src = patternBytes(64, 1);
    SecureBuffer out(64);
    // A zero key ID marks the stream as clear video; its clear samples for
    // a secure buffer then go to the copy service.
    EXPECT_EQ(decrypt(*plugin, true, nullptr, {{64, 0}}, src.data(), out.reference()), 64);
    EXPECT_EQ(out.read(0, 64), src);
    const auto copies = callsOf("Content_Protection_Copy");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args[0], app);
    EXPECT_TRUE(swtrusted::isAppHandle(copies[0].args[0]));
}

// The WMDRM10 preparation names the current decrypt context, and the
// table it leads to carries zero IVs even after a PlayReady sample left
// its IV in mIv.
TEST_F(HandleJournalTest, WmdrmSampleReceivesTheDecryptContextAndZeroIvs) {
    auto plugin = makeBoundPlugin();
    PRCryptoPluginPeer peer(*plugin);
    const Bytes src = patternBytes(64, 2);
    Bytes dst(64);
    ASSERT_EQ(decrypt(*plugin, false, kKid.data(), {{0, 64}}, src.data(), dst.data()), 64);
    ASSERT_EQ(0, std::memcmp(peer.iv(), kIv, 8));
    const uint32_t context = peer.decryptContextId();
    ASSERT_TRUE(swtrusted::isDecryptHandle(context));
    swtrusted::clearJournal();

    const SubSamples layout = {{16, 32}, {4, 12}};
    decrypt(*plugin, false, kKid.data(), layout, src.data(), dst.data(),
            CryptoPlugin::kMode_AES_WV);
    const auto prepared = callsOf("playready_reader_initdecrypt");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].args[0], context);
    EXPECT_EQ(prepared[0].args[2], 64u);

    const auto decrypted = callsOf("playready_reader_decrypt_audio");
    ASSERT_EQ(decrypted.size(), 1u);
    EXPECT_EQ(decrypted[0].args[0], context);
    const Bytes &table = decrypted[0].bytes;
    ASSERT_EQ(table.size(), 2u * 26);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Bytes(table.begin() + 26 * i + 8, table.begin() + 26 * i + 16), Bytes(8, 0));
        EXPECT_EQ(table[26 * i + 25], 1);  // isWmdrm
    }
}

// A stream's calls, each with the handle of the kind it takes: every call
// that names an application context gets the plugin's, every decrypt call
// the context bound for its key ID.
TEST_F(HandleJournalTest, EveryCallOfAStreamReceivesTheRightHandle) {
    auto plugin = makeBoundPlugin();
    addLicence(1);
    PRCryptoPluginPeer peer(*plugin);
    const uint32_t app = peer.appContextId();
    const Bytes src = patternBytes(100, 3);
    SecureBuffer out(100);
    Bytes dst(100);

    // A new key ID: bound on the plugin's application context.
    ASSERT_EQ(decrypt(*plugin, false, numberedKid(1).data(), {{4, 96}},
                      cencTransform(numberedKey(1), kIv, {{4, 96}}, src).data(), dst.data()),
              100);
    EXPECT_EQ(dst, src);
    const uint32_t bound = peer.slot(0).decryptContextId;
    ASSERT_TRUE(swtrusted::isDecryptHandle(bound));
    for (const char *function : {"playready_reinitialize", "playready_set_header",
                                 "playready_reader_bind", "playready_reader_commit"}) {
        SCOPED_TRACE(function);
        const auto made = callsOf(function);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].args[0], app);
    }
    EXPECT_EQ(callsOf("playready_reader_commit")[0].args[1], bound);
    EXPECT_EQ(callsOf("playready_reader_decrypt_audio")[0].args[0], bound);

    // The same key ID again, for video: the context from the table.
    swtrusted::clearJournal();
    ASSERT_EQ(decrypt(*plugin, true, numberedKid(1).data(), {{4, 96}},
                      cencTransform(numberedKey(1), kIv, {{4, 96}}, src).data(), out.reference()),
              100);
    EXPECT_EQ(out.read(0, 100), src);
    ASSERT_EQ(calls(), std::vector<std::string>{"playready_reader_decrypt"});
    EXPECT_EQ(swtrusted::journal()[0].args[0], bound);

    // Teardown: the application context with the table's context, once.
    swtrusted::clearJournal();
    plugin.reset();
    const auto released = callsOf("playready_uninitialize");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].args[0], app);
    EXPECT_EQ(released[0].args[1], bound);
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
}

}  // namespace
}  // namespace testdata
