#include "PluginFixture.h"

namespace testdata {
namespace {

using android::PRCryptoPluginPeer;

class LifecycleTest : public PluginTest {};

TEST_F(LifecycleTest, NoInitDataOpensOneApplicationContext) {
    auto plugin = makePlugin({});
    PRCryptoPluginPeer peer(*plugin);
    EXPECT_EQ(plugin->initCheck(), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"playready_initialize"});
    EXPECT_TRUE(swtrusted::isAppContextLive(peer.appContextId()));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"PRCryptoPlugin::PRCryptoPlugin() start",
                                        "PRCryptoPlugin version = 0x3", "data size = 0"}));
    for (int i = 0; i < android::PRCryptoPlugin::kDctSlotCount; ++i) {
        EXPECT_EQ(peer.slot(i).inUse, 0u);
    }
    EXPECT_EQ(peer.auxHandle(), 0u);
    EXPECT_EQ(peer.secure(), 0u);
    EXPECT_EQ(peer.decryptContextId(), 0u);
}

TEST_F(LifecycleTest, FailedInitializeIsLoggedAndReported) {
    // Forced before construction, because the constructor makes this call. The positive value 7
    // shows that failure is not limited to negative codes.
    swtrusted::forceStatus("playready_initialize", 7);
    auto plugin = makePlugin({});
    EXPECT_EQ(plugin->initCheck(), -19);
    EXPECT_TRUE(logged("PRCryptoPlugin::PRCryptoPlugin, playready_initialize() failed and nret = 7",
                       ANDROID_LOG_ERROR));
}

TEST_F(LifecycleTest, ClearContentFormMakesNoTrustedCall) {
    android::PRCryptoPlugin plugin(nullptr, 1);
    PRCryptoPluginPeer peer(plugin);
    EXPECT_EQ(plugin.initCheck(), 0);
    EXPECT_EQ(peer.isClearVideo(), 1);
    EXPECT_EQ(peer.appContextId(), 0u);
    EXPECT_TRUE(calls().empty());
}

TEST_F(LifecycleTest, DataWithSizeZeroFailsTheOpen) {
    const uint8_t byte = 0;
    android::PRCryptoPlugin plugin(&byte, 0);
    EXPECT_EQ(plugin.initCheck(), -19);
    EXPECT_TRUE(
        logged("PRCryptoPlugin::PRCryptoPlugin, openSession() failed and nret = -2147024809",
               ANDROID_LOG_ERROR));
}

TEST_F(LifecycleTest, FailedBindAfterFreshContextKeepsInitCheckZero) {
    // No licence: the header is set but the binding fails.
    auto plugin = makePlugin(wrmHeader("4.0.0.0", kKid));
    // initCheck() speaks for the application context, which was opened, so a failed binding shows
    // in the log alone.
    EXPECT_EQ(plugin->initCheck(), 0);
    EXPECT_EQ(log.count("PRCryptoPlugin::PRCryptoPlugin, openSession() failed and nret = " +
                            std::to_string(swtrusted::kStatusNoLicence),
                        ANDROID_LOG_ERROR),
              1u);
}

TEST_F(LifecycleTest, DestructionClosesTheSessionOnce) {
    auto plugin = makeBoundPlugin();
    EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
    // Destruction has to release both contexts itself; nothing calls closeSession() beforehand.
    plugin.reset();
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
    EXPECT_TRUE(logged("PRCryptoPlugin::~PRCryptoPlugin", ANDROID_LOG_DEBUG));
    EXPECT_EQ(log.count("PRCryptoPlugin::closeSession", ANDROID_LOG_DEBUG), 1u);
}

// The close runs even when nothing was opened, but then it must not reach the trusted side.
TEST_F(LifecycleTest, DestroyingAPluginWithoutContextStillClosesOnce) {
    auto plugin = std::make_unique<android::PRCryptoPlugin>(nullptr, 1);
    // Drops the constructor's lines so that the count covers destruction only.
    log.clear();
    plugin.reset();
    EXPECT_EQ(log.count("PRCryptoPlugin::closeSession", ANDROID_LOG_DEBUG), 1u);
    EXPECT_TRUE(calls().empty());
}

// The comparison is case-sensitive, so VIDEO/AVC is not video. The strings "vid" and "" are
// shorter than the word looked for and must simply not match.
TEST_F(LifecycleTest, SecureDecoderDependsOnTheMimeTypeAlone) {
    struct Case {
        const char *mime;
        bool secure;
        // Null for types that are neither audio nor video, which log two lines only.
        const char *line;  // the third line, if any
    };
    const Case cases[] = {
        {"video/avc", true, "PRCryptoPlugin::requiresSecureDecoderComponent, isVideo"},
        {"video/hevc", true, "PRCryptoPlugin::requiresSecureDecoderComponent, isVideo"},
        {"audio/mp4a-latm", false, "PRCryptoPlugin::requiresSecureDecoderComponent, isAudio"},
        {"VIDEO/AVC", false, nullptr},
        {"vid", false, nullptr},
        {"", false, nullptr},
    };
    android::PRCryptoPlugin plugin(nullptr, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mime);
        log.clear();
        EXPECT_EQ(plugin.requiresSecureDecoderComponent(c.mime), c.secure);
        std::vector<std::string> expected = {
            std::string("PRCryptoPlugin::requiresSecureDecoderComponent ") + c.mime,
            "PRCryptoPlugin::requiresSecureDecoderComponent, mime len = 10"};
        if (c.line != nullptr) {
            expected.push_back(c.line);
        }
        EXPECT_EQ(log.texts(ANDROID_LOG_DEBUG), expected);
    }
    // A null type is answered with false instead of being read as a string.
    EXPECT_FALSE(plugin.requiresSecureDecoderComponent(nullptr));
}

TEST_F(LifecycleTest, BaseClassDefaultsStay) {
    android::PRCryptoPlugin plugin(nullptr, 1);
    // Calling through the base type reaches any override, so one added to PRCryptoPlugin that
    // answers differently would show here.
    android::CryptoPlugin &base = plugin;
    base.notifyResolution(1920, 1080);
    EXPECT_EQ(base.setMediaDrmSession({1, 2, 3}), -1010);
}

}  // namespace
}  // namespace testdata
