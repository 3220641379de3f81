#include <memory>

#include "HeapUse.h"
#include "PluginDoor.h"
#include "playready_system_id.h"

namespace testdata {
namespace {

using android::CryptoPlugin;

constexpr uint8_t kFurtherScheme[16] = {0x11, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce,
                                        0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21, 0x11};
// Written out, not derived: the factory's own byte-order conversion is
// checked against it.
constexpr uint8_t kSystemIdGuidOrder[16] = {0x79, 0xf0, 0x04, 0x9a, 0x40, 0x98, 0x86, 0x42,
                                            0xab, 0x92, 0xe6, 0x5b, 0xe0, 0x88, 0x5f, 0x95};
// A reference to an array of 16 keeps the length in the type, so a system id of another size would
// not compile.
constexpr const unsigned char (&kSystemId)[16] = kPlayReadySystemId;

using FactoryTest = PluginDoorTest;

// The system id counts in two byte orders, as written and with its first three groups (4, 2 and 2
// bytes) reversed. A mixture of the two is refused: with only the first group turned round, 79 f0
// 04 9a is followed by 98 40 instead of 40 98.
TEST_P(FactoryTest, AcceptsExactlyTheThreeSchemes) {
    struct Case {
        const char *name;
        std::array<uint8_t, 16> uuid;
        bool accepted;
    };
    auto from = [](const uint8_t *bytes) {
        std::array<uint8_t, 16> uuid{};
        std::copy(bytes, bytes + 16, uuid.begin());
        return uuid;
    };
    auto firstGroupReversed = from(kSystemId);
    std::reverse(firstGroupReversed.begin(), firstGroupReversed.begin() + 4);
    auto oneByteChanged = from(kSystemId);
    // Turns the last byte from 0x95 into 0x94, so a comparison that stops short of byte 15 would
    // wrongly accept it.
    oneByteChanged[15] ^= 1;
    const Case cases[] = {
        {"further", from(kFurtherScheme), true},
        {"system id, guid order", from(kSystemIdGuidOrder), true},
        {"system id", from(kSystemId), true},
        {"first group only reversed", firstGroupReversed, false},
        {"one byte changed", oneByteChanged, false},
        {"zero", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(factory->isCryptoSchemeSupported(c.uuid.data()), c.accepted);
        // Must be null again for each case, or createPlugin() would take the pointer for a plugin
        // to re-open.
        CryptoPlugin *plugin = nullptr;
        const int32_t status = factory->createPlugin(c.uuid.data(), nullptr, 0, &plugin);
        EXPECT_EQ(status, c.accepted ? 0 : -2);
        EXPECT_EQ(plugin != nullptr, c.accepted);
        // Deleting null does nothing, so refused cases need no branch.
        delete plugin;
    }
}

TEST_P(FactoryTest, UnsupportedSchemeLeavesAHeldPluginAlone) {
    auto held = makePlugin({});
    CryptoPlugin *plugin = held.get();
    swtrusted::clearJournal();
    log.clear();
    const uint8_t wrong[16] = {1};
    EXPECT_EQ(factory->createPlugin(wrong, nullptr, 0, &plugin), -2);
    EXPECT_EQ(plugin, held.get());
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "createPlugin() start", "CryptoPlugin uuid = 0X1000000000000000",
                               "Wrong Playready UUID or Playready system UUID"}));
    EXPECT_TRUE(logged("Wrong Playready UUID or Playready system UUID", ANDROID_LOG_ERROR));
}

// Bytes below 0x10 print as a single digit: 9a 04 f0 79 becomes 9a4f079, so the whole id takes 31
// digits instead of 32.
TEST_P(FactoryTest, UuidLinePrintsBytesWithoutLeadingZeros) {
    CryptoPlugin *plugin = nullptr;
    ASSERT_EQ(factory->createPlugin(kSystemId, nullptr, 0, &plugin), 0);
    delete plugin;
    EXPECT_TRUE(logged("CryptoPlugin uuid = 0X9a4f07998404286ab92e65be0885f95", ANDROID_LOG_DEBUG));
    EXPECT_TRUE(logged(" enter 1st creation of cryptoPlugin", ANDROID_LOG_DEBUG));
}

TEST_P(FactoryTest, CreatesAPluginWithAFreshApplicationContext) {
    CryptoPlugin *plugin = nullptr;
    ASSERT_EQ(factory->createPlugin(kSystemId, nullptr, 0, &plugin), 0);
    ASSERT_NE(plugin, nullptr);
    if (const PluginInsight *seen = insight()) {
        EXPECT_EQ(seen->initCheck(*plugin), 0);
    }
    EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
    delete plugin;
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
}

TEST_P(FactoryTest, FailedConstructionIsDestroyedAndReported) {
    swtrusted::forceStatus("playready_initialize", 0x8004dead);
    CryptoPlugin *plugin = nullptr;
    EXPECT_EQ(factory->createPlugin(kSystemId, nullptr, 0, &plugin), -19);
    EXPECT_EQ(plugin, nullptr);
    EXPECT_TRUE(
        logged("PRCryptoPlugin::PRCryptoPlugin, playready_initialize() failed and nret = "
               "-2147164499",
               ANDROID_LOG_ERROR));
    EXPECT_TRUE(logged("PRCryptoPlugin::~PRCryptoPlugin", ANDROID_LOG_DEBUG));
}

TEST_P(FactoryTest, ReopenKeepsThePluginOnSuccess) {
    addLicence();
    auto held = makePlugin({});
    // A second, non-owning pointer to the plugin in held. This works only while the re-open
    // succeeds; a failed one destroys the plugin and held would delete it again.
    CryptoPlugin *plugin = held.get();
    const uint32_t dropped = insight() != nullptr ? insight()->appContextId(*held) : 0;
    log.clear();
    const Bytes header = wrmHeader("4.0.0.0", kKid);
    EXPECT_EQ(factory->createPlugin(kSystemId, header.data(), header.size(), &plugin), 0);
    EXPECT_EQ(plugin, held.get());
    EXPECT_FALSE(logged(" enter 1st creation of cryptoPlugin", ANDROID_LOG_DEBUG));
    // The open dropped the plugin's application context without releasing
    // it and bound the licence on the client's default context (handle 0),
    // which teardown does not release: both stay live on the trusted side.
    if (insight() != nullptr) {
        EXPECT_TRUE(swtrusted::isAppContextLive(dropped));
    }
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
    held.reset();
    EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
}

// A re-open with a new header keeps that one for recovery and frees the
// old copy: the sanitizer stage's leak check fails on one that stays.
TEST_P(FactoryTest, ReopenWithANewHeaderReplacesTheSavedOne) {
    addLicence();
    const Bytes first = wrmHeader("4.0.0.0", kKid);
    auto held = makePlugin(first);
    CryptoPlugin *plugin = held.get();
    if (insight() != nullptr) {
        ASSERT_EQ(insight()->savedHeader(*held), first);
    }
    // Differs from the first header in its version, otherwise a kept old copy would pass for the
    // new one.
    const Bytes second = wrmHeader("4.1.0.0", kKid);
    ASSERT_EQ(factory->createPlugin(kSystemId, second.data(), second.size(), &plugin), 0);
    ASSERT_EQ(plugin, held.get());
    if (insight() != nullptr) {
        EXPECT_EQ(insight()->savedHeader(*held), second);
    }
}

// Each re-open frees the header it replaces: a media process re-opens its
// plugins for as long as it runs.
TEST_P(FactoryTest, ReopensHoldOneSavedHeader) {
    addLicence();
    auto held = makePlugin(wrmHeader("4.0.0.0", kKid));
    CryptoPlugin *plugin = held.get();
    // The 4000 zeros make a header large enough for leaked copies to stand out from small
    // allocations.
    const Bytes header = wrmHeader("4.0.0." + std::string(4000, '0'), kKid);
    const auto reopen = [&] {
        ASSERT_EQ(factory->createPlugin(kSystemId, header.data(), header.size(), &plugin), 0);
        // The journal and the log grow with each call and would otherwise count as heap growth.
        swtrusted::clearJournal();
        log.clear();
    };
    // A saved header left each time would hold 100 x its bytes.
    EXPECT_LT(heapGrowth(100, reopen), 10 * header.size());
}

TEST_P(FactoryTest, FailedReopenDestroysThePlugin) {
    // Ownership is given up here because the failing createPlugin() deletes the plugin itself; a
    // smart pointer would delete it a second time.
    auto *held = makePlugin({}).release();
    CryptoPlugin *plugin = held;
    // An envelope with no header, content or session id, so the re-open has nothing to work with.
    const Bytes unsupported = envelope({}, nullptr, nullptr);
    EXPECT_EQ(factory->createPlugin(kSystemId, unsupported.data(), unsupported.size(), &plugin),
              static_cast<int32_t>(0x80004001));
    EXPECT_EQ(plugin, nullptr);
    EXPECT_TRUE(logged("PRCryptoPlugin::~PRCryptoPlugin", ANDROID_LOG_DEBUG));
}

TEST_P(FactoryTest, EachCallGivesANewFactoryAndPluginsOutliveIt) {
    std::unique_ptr<android::CryptoFactory> other{GetParam().door.createFactory()};
    EXPECT_NE(other.get(), factory.get());
    CryptoPlugin *plugin = nullptr;
    ASSERT_EQ(other->createPlugin(kSystemId, nullptr, 0, &plugin), 0);
    other.reset();
    EXPECT_FALSE(plugin->requiresSecureDecoderComponent("audio/mp4a-latm"));
    delete plugin;
}

TEST_P(FactoryTest, NullArgumentsAreRefused) {
    CryptoPlugin *plugin = nullptr;
    EXPECT_EQ(factory->createPlugin(nullptr, nullptr, 0, &plugin), -22);
    EXPECT_EQ(factory->createPlugin(kSystemId, nullptr, 0, nullptr), -22);
    EXPECT_FALSE(factory->isCryptoSchemeSupported(nullptr));
    EXPECT_EQ(plugin, nullptr);
    EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Door, FactoryTest, ::testing::ValuesIn(doorRuns()), doorName);

}  // namespace
}  // namespace testdata
