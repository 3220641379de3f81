#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "CencReference.h"
#include "CryptoAPI.h"
#include "InitData.h"
#include "host_log.h"
#include "playready_system_id.h"
#include "trusted_client_control.h"

namespace testdata {
namespace {

using android::CryptoFactory;
using android::CryptoPlugin;

constexpr const unsigned char (&kSystemId)[16] = kPlayReadySystemId;
constexpr Uuid kKid = {0xd2, 0x1e, 0x04, 0x3b, 0x55, 0x90, 0x4f, 0x6e,
                       0x81, 0x0c, 0x3a, 0x5d, 0x77, 0x12, 0xe0, 0x09};
constexpr Key kKey = {0x60, 0x1f, 0x8b, 0x33, 0xa2, 0x0d, 0x94, 0xc7,
                      0x5e, 0x18, 0x7a, 0x46, 0xbb, 0x02, 0xf1, 0x9d};
// Only eight bytes are given, so the last eight, the block counter in CENC, start at zero.
constexpr uint8_t kIv[16] = {0xc4, 0x3e, 0x10, 0x5a, 0x08, 0x77, 0x21, 0x9b};

// The library this build made, unless PR_PLUGIN_LIBRARY names another build
// of the same sources (the vendor-image build is checked that way).
const char *pluginPath() {
    const char *path = std::getenv("PR_PLUGIN_LIBRARY");
    return path != nullptr ? path : PR_PLUGIN_PATH;
}

class LoadedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        swtrusted::reset();
        swtrusted::addLicence(guidOrder(kKid), kKey);
        library = dlopen(pluginPath(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto create =
            reinterpret_cast<CreateCryptoFactoryFunc>(dlsym(library, "createCryptoFactory"));
        ASSERT_NE(create, nullptr);
        factory.reset(create());
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override {
        factory.reset();
        if (library != nullptr) {
            dlclose(library);
        }
    }
    hostlog::LogCapture log;
    void *library = nullptr;
    std::unique_ptr<CryptoFactory> factory;
};

TEST_F(LoadedLibraryTest, PlaysVideoAndAudioAndLeavesNothingLive) {
    ASSERT_TRUE(factory->isCryptoSchemeSupported(kSystemId));
    const Bytes initData = psshBox(playReadyObject(wrmHeader("4.2.0.0", kKid)));
    CryptoPlugin *raw = nullptr;
    ASSERT_EQ(factory->createPlugin(kSystemId, initData.data(), initData.size(), &raw), 0);
    std::unique_ptr<CryptoPlugin> plugin(raw);
    ASSERT_TRUE(plugin->requiresSecureDecoderComponent("video/avc"));

    const std::vector<CryptoPlugin::SubSample> video = {{5, 3000}, {12, 700}};
    const Bytes videoPlain = patternBytes(3717, 1);
    const Bytes videoSrc = cencTransform(kKey, kIv, video, videoPlain);
    void *secure = swtrusted::allocateSecureBuffer(videoPlain.size());
    ASSERT_NE(secure, nullptr);
    EXPECT_EQ(plugin->decrypt(true, kKid.data(), kIv, CryptoPlugin::kMode_AES_CTR, {},
                              videoSrc.data(), video.data(), video.size(), secure, nullptr),
              3717);
    Bytes videoOut(videoPlain.size());
    ASSERT_TRUE(swtrusted::readSecureBuffer(secure, 0, videoOut.data(), videoOut.size()));
    EXPECT_EQ(videoOut, videoPlain);
    swtrusted::freeSecureBuffer(secure);

    const std::vector<CryptoPlugin::SubSample> audio = {{0, 1500}};
    const Bytes audioPlain = patternBytes(1500, 2);
    const Bytes audioSrc = cencTransform(kKey, kIv, audio, audioPlain);
    Bytes audioOut(audioPlain.size());
    EXPECT_EQ(
        plugin->decrypt(false, kKid.data(), kIv, CryptoPlugin::kMode_AES_CTR, {}, audioSrc.data(),
                        audio.data(), audio.size(), audioOut.data(), nullptr),
        1500);
    EXPECT_EQ(audioOut, audioPlain);

    plugin.reset();
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
}

TEST_F(LoadedLibraryTest, RefusesOtherSchemes) {
    const uint8_t other[16] = {0xed, 0xef, 0x8b, 0xa9};
    CryptoPlugin *plugin = nullptr;
    EXPECT_FALSE(factory->isCryptoSchemeSupported(other));
    EXPECT_EQ(factory->createPlugin(other, nullptr, 0, &plugin), -2);
    EXPECT_EQ(plugin, nullptr);
    // The platform logger the library resolved at load time got its lines.
    const auto entries = log.entries();
    // The first entry dates from SetUp. Both calls above refuse the UUID, yet just one error line
    // is expected.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().tag, "pr_crypto_plugin");
    EXPECT_EQ(entries.front().text, "createCryptoFactory()");
    EXPECT_EQ(log.count("Wrong Playready UUID or Playready system UUID", ANDROID_LOG_ERROR), 1u);
}

}  // namespace
}  // namespace testdata
