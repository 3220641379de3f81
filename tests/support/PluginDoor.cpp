/*
 * Runs plugin tests through whichever door the test parameter holds. SetUp resets the shared base
 * state and then makes the factory, which makePlugin needs for every plugin. makeBoundPlugin
 * builds on both: it adds a licence and makes a plugin from a header naming the same key ID.
 */
#include "PluginDoor.h"

#include <ostream>
#include <stdexcept>

#include "playready_system_id.h"

namespace testdata {

std::string doorName(const ::testing::TestParamInfo<PluginDoor> &info) {
    return info.param.name;
}

void PrintTo(const PluginDoor &door, std::ostream *out) { *out << door.name; }

void PluginDoorTest::SetUp() {
    PluginTestBase::SetUp();
    factory.reset(GetParam().createFactory());
    ASSERT_NE(factory, nullptr) << "no factory through the " << GetParam().name << " door";
    log.clear();
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makePlugin(const void *data,
                                                                  unsigned size) {
    android::CryptoPlugin *plugin = nullptr;
    const android::status_t status = factory->createPlugin(kPlayReadySystemId, data, size, &plugin);
    // An OK status with no plugin counts as a failure too, so callers never receive null.
    if (status != android::OK || plugin == nullptr) {
        throw std::runtime_error("the factory made no plugin: " + std::to_string(status));
    }
    return std::unique_ptr<android::CryptoPlugin>(plugin);
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makePlugin(const Bytes &initData) {
    return makePlugin(initData.empty() ? nullptr : initData.data(),
                      static_cast<unsigned>(initData.size()));
}

std::unique_ptr<android::CryptoPlugin> PluginDoorTest::makeBoundPlugin() {
    addLicence();
    auto plugin = makePlugin(wrmHeader("4.0.0.0", kKid));
    // Cleared after creation, so that a test sees only the calls and lines it causes itself.
    swtrusted::clearJournal();
    log.clear();
    return plugin;
}

void PluginDoorTest::expectUnlocked(android::CryptoPlugin &plugin) const {
    // Without insight, as on the loaded door, nothing is checked here.
    if (const PluginInsight *seen = insight()) {
        EXPECT_FALSE(seen->isLocked(plugin));
    }
}

}  // namespace testdata
