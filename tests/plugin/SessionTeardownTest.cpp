#include <cstring>

#include "PluginFixture.h"

namespace testdata {
namespace {

using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;

class SessionTeardownTest : public PluginTest {
protected:
    // Keeps the first two arguments, application context and decrypt context, in call order.
    // Comparing the whole vector therefore checks the number and order of the releases too.
    static std::vector<std::pair<uint64_t, uint64_t>> releases() {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const auto &call : swtrusted::journal()) {
            if (call.function == "playready_uninitialize") {
                out.emplace_back(call.args[0], call.args[1]);
            }
        }
        return out;
    }
    // Binds numberedKid(n) on the plugin's application context and returns
    // the new decrypt context.
    static uint32_t bindExtra(PRCryptoPlugin &plugin, int n) {
        addLicence(n);
        const Uuid kid = guidOrder(numberedKid(n));
        PRCryptoPluginPeer peer(plugin);
        const uint32_t app = peer.appContextId();
        // Saved here and put back below, so the helper leaves the plugin's current decrypt context
        // as it was; a test that wants the new one current sets it itself.
        const uint32_t previous = peer.decryptContextId();
        EXPECT_EQ(playready_set_header(app, kid.data(), 16), 0);
        const uint16_t play[4] = {'P', 'l', 'a', 'y'};
        PlayReadyRight right{};
        std::memcpy(right.name, play, sizeof(play));
        // Counts 16-bit units, not bytes: the copy above moves 8 bytes for these 4 characters.
        right.nameLength = 4;
        const PlayReadyRight *rights[1] = {&right};
        uint32_t context = 0;
        EXPECT_EQ(playready_reader_bind(app, rights, 1, &context), 0);
        EXPECT_EQ(playready_reader_commit(app, context), 0);
        peer.decryptContextId() = previous;
        return context;
    }
};

TEST_F(SessionTeardownTest, EmptyTableReleasesTheApplicationContextOnce) {
    auto plugin = makePlugin({});
    PRCryptoPluginPeer peer(*plugin);
    const uint32_t app = peer.appContextId();
    swtrusted::clearJournal();
    log.clear();
    EXPECT_EQ(plugin->closeSession(), 0);
    EXPECT_EQ(releases(), (std::vector<std::pair<uint64_t, uint64_t>>{{app, 0}}));
    EXPECT_EQ(swtrusted::journal()[0].args[2], 0u);
    const auto verbose = log.texts(ANDROID_LOG_VERBOSE);
    ASSERT_EQ(verbose.size(), 20u);
    EXPECT_EQ(verbose.front(), "Slot #0 is not in use.");
    EXPECT_EQ(verbose.back(), "Slot #19 is not in use.");
    EXPECT_EQ(
        log.texts(ANDROID_LOG_DEBUG),
        (std::vector<std::string>{"PRCryptoPlugin::closeSession",
                                  "PRCryptoPlugin::closeSession playready_uninitialize finished"}));
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(plugin->initCheck(), -19);
}

TEST_F(SessionTeardownTest, SlotsReleaseWithTheApplicationContextOnlyOnce) {
    auto plugin = makePlugin({});
    PRCryptoPluginPeer peer(*plugin);
    const uint32_t app = peer.appContextId();
    const uint32_t a = bindExtra(*plugin, 1);
    const uint32_t b = bindExtra(*plugin, 2);
    peer.slot(3) = {1, {3}, a};
    peer.slot(7) = {1, {7}, b};
    peer.slot(9) = {1, {9}, 0};  // a binding that failed
    peer.decryptContextId() = b;
    swtrusted::clearJournal();
    log.clear();

    plugin->closeSession();
    EXPECT_EQ(releases(), (std::vector<std::pair<uint64_t, uint64_t>>{{app, a}, {0, b}}));
    EXPECT_TRUE(logged("PRCryptoPlugin::closeSession, appContextId = " + std::to_string(app) +
                           ", DCT_ID_temp = " + std::to_string(a),
                       ANDROID_LOG_DEBUG));
    EXPECT_TRUE(
        logged("PRCryptoPlugin::closeSession, appContextId = 0, DCT_ID_temp = " + std::to_string(b),
               ANDROID_LOG_DEBUG));
    for (int i = 0; i < PRCryptoPlugin::kDctSlotCount; ++i) {
        EXPECT_EQ(peer.slot(i).inUse, 0u);
        EXPECT_EQ(peer.slot(i).decryptContextId, 0u);
    }
    EXPECT_EQ(peer.decryptContextId(), 0u);
    EXPECT_EQ(peer.appContextId(), 0u);
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

TEST_F(SessionTeardownTest, ContextOutsideTheTableGoesWithTheApplicationContext) {
    auto plugin = makeBoundPlugin();  // its decrypt context is outside the table
    PRCryptoPluginPeer peer(*plugin);
    const uint32_t app = peer.appContextId();
    const uint32_t bound = peer.decryptContextId();
    // No slot holds a context, so the bound one can only go with the application context, in a
    // single call.
    peer.slot(2) = {1, {2}, 0};
    plugin->closeSession();
    EXPECT_EQ(releases(), (std::vector<std::pair<uint64_t, uint64_t>>{{app, bound}}));
    EXPECT_EQ(peer.slot(2).inUse, 0u);
    EXPECT_EQ(peer.header(), nullptr);
    EXPECT_EQ(peer.headerSize(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

TEST_F(SessionTeardownTest, SecondTeardownCallsNothing) {
    auto plugin = makeBoundPlugin();
    plugin->closeSession();
    swtrusted::clearJournal();
    log.clear();
    EXPECT_EQ(plugin->closeSession(), 0);
    EXPECT_TRUE(calls().empty());
    // The table is still walked, one line per slot, although nothing is left to release.
    EXPECT_EQ(log.texts(ANDROID_LOG_VERBOSE).size(), 20u);
    EXPECT_EQ(plugin->reopenSession(), static_cast<int32_t>(0x8004C013));
}

}  // namespace
}  // namespace testdata
